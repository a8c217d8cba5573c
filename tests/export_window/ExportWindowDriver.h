#pragma once
// Former name of export/ExportWindowDriver.h, kept until every branch includes the new one.
#include "export/ExportWindowDriver.h"
