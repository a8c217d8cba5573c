#pragma once
// Former name of common/ModalDriver.h, kept until every branch includes the new one.
#include "common/ModalDriver.h"
