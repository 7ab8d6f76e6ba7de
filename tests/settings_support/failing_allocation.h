// Lets a test make one allocation fail: this program replaces the global
// operator new, which throws std::bad_alloc once armed.
#ifndef DFE_TESTS_FAILING_ALLOCATION_H
#define DFE_TESTS_FAILING_ALLOCATION_H

namespace failing_allocation {

// The next operator new throws; the ones after it succeed again.
void failNext();
// Disarms a failure no allocation took; answers whether one had taken it.
bool taken();

}  // namespace failing_allocation

#endif
