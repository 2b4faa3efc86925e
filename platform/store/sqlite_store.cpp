#include "store/store.h"

namespace bw {

// Placeholder until the SQLite store lands: keeps values for the run only.
std::unique_ptr<Store> Store::open(const std::string&) { return inMemory(); }

} // namespace bw
