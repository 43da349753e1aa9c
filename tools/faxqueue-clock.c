// SPDX-License-Identifier: MIT
// Preloaded into the private queue's hfaxd. hfaxd notes a job's time of
// change with time() and reloads the job file whenever the file is newer.
// time() reads the kernel's coarse clock, which lags by up to a tick, while
// the file systems stamp files from the fine clock: a job created in the
// first milliseconds of a second is then "newer" than hfaxd's own note of
// it, and the parameters set since its creation are lost to the reload.
// Read from the fine clock, time() never runs behind a file stamp.
#include <stddef.h>
#include <time.h>

time_t time(time_t *t)
{
    struct timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return (time_t)-1;
    if (t != NULL)
        *t = ts.tv_sec;
    return ts.tv_sec;
}
