// The numbers of the resources every Windows program of the project carries
// (Resources.rc.in), for the code that loads them.
#pragma once

// The program icon: the first icon of the file, which the Explorer shows.
#define MGX_PROGRAM_ICON 1
