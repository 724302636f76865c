// checks/checks.cpp: anchor of the checks library (its families add their sources).
