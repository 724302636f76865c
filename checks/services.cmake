# The service, criteria and drug-mode checks (services.cpp is built with the stay functions).
rvmo_check_family(checks services)
