// Preloaded into the processes of the test jobs: the message-passing
// library waits by polling and, when told to yield when idle, calls
// sched_yield between polls. On a machine whose cores are all busy with
// other work, a yield hands the core to that work for a whole time slice,
// at every wait of every step, and a job of thousands of steps crawls.
// Here a yield is a sleep of 20 microseconds instead: the waiting process
// is off the processor, and the scheduler, which counts it as having used
// little of its share, gives the processor back to it when it wakes.
#include <time.h>

extern "C" int sched_yield() {
    const timespec nap{0, 20000};
    nanosleep(&nap, nullptr);
    return 0;
}
