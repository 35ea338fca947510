// The ten level layouts. Each builder writes its walls and its extra life into a field that
// setfeld has just framed.
#pragma once

#include <cstdint>

namespace rx {

void setlevel1();
void setlevel2();
void setlevel3();
void setlevel4();
void setlevel5();
void setlevel6();
void setlevel7();
void setlevel8();
void setlevel9();
void setlevel10();

// The builder of level n, 1 to 10.
void setlevel(int16_t n);

}  // namespace rx
