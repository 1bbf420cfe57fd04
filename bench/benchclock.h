#pragma once

#include <ctime>

// The least CPU time (all threads) and wall time of a case's runs, in milliseconds.
struct Cost
{
    double cpu = 1e30;
    double wall = 1e30;
};

// CPU time of the whole process so far, every thread included, in milliseconds.
inline double cpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
