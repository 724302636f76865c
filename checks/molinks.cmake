# MO codes and links: place of care, referrals, departments, attachment, structural units, and the
# MO's permitted tariffs.
target_sources(checks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/molinks.cpp)
rvmo_check_family(checks molinks)
