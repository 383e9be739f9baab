#pragma once
// The product's identity (texts and web pages from the product data file
// beside the executable) and its version (from Info.plist).
#include <QString>

struct PRODUCT_DATA {
  QString CompanyName, ID, Name, FullName, Sales, Formats;
  QString HomePage, ProductPage, OrderPage, SupportPage, SurveyPage, ServiceMail, HelpPage;
  unsigned MainProduct = 0;
  unsigned NoCss = 0;
  unsigned Agent = 0;
  QString Version;
};

extern PRODUCT_DATA gProductData;

// Reads application folder + "/" + name into gProductData: 1 when the file
// has an "ID", else 0 with nothing read.
int LoadProcuctInfo(const wchar_t* name);

// The CFBundleVersion string (at most 15 characters) of the Info.plist
// beside the executable into out; 1 found, 0 not (out untouched).
int GetProductVersion(const char* executablePath, char* out);
