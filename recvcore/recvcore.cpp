// recvcore/recvcore.cpp: anchor of the recvcore library (its areas add their sources).
