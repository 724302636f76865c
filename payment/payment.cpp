// payment/payment.cpp: anchor of the payment library (its families add their sources).
