// reception/reception.cpp: anchor of the reception library (its areas add their sources).
