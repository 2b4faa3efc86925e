#pragma once

namespace bw {

class Store;

/// Whoever opens the progress store on first use (the engine): the progress record reads through it.
class StoreSource {
public:
    virtual ~StoreSource() = default;
    virtual Store& store() = 0;
};

} // namespace bw
