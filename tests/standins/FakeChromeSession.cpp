#include "FakeChromeSession.h"
