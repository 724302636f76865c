// reception/reception_core.cpp: anchor of the reception_core library (its areas add their sources).
