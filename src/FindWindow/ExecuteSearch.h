// The search button's command: starts the catalogue search of the window's location and criteria.
#pragma once

#include "FindWindow/Search/CatalogueSource.h"
#include "Store/Store.h"

struct ExecuteSearch : StoreCommand {
    ExecuteSearch() = default;
    // Tests hand in the catalogue source the search reads; by default the Linux one.
    explicit ExecuteSearch(CatalogueSourceFactory source) : m_source(std::move(source)) {}

    void run(const StoreState& state, AnyStore& store) const override;

private:
    CatalogueSourceFactory m_source;
};
