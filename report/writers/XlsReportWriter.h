#pragma once
// Excel 97-2003 workbooks (.xls): typed cells (amounts as numbers, dates as dates) in a
// compound document, for accountants whose software reads no xlsx.
#include "report/ReportWriter.h"

const TReportWriter &XlsReportWriter();
