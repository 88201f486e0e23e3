#pragma once

#include "Tovra/State/UserDefaults.h"
#include "Tovra/tests/TempFolder.h"

#include <gtest/gtest.h>
#include <memory>

namespace tovra::test {

// Installs a store in a temporary folder as the standard store for one test.
class StandardStoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = UserDefaults::setStandard(std::make_shared<UserDefaults>(m_folder.path()));
    }
    void TearDown() override { UserDefaults::setStandard(m_previous); }

    UserDefaults& store() { return *UserDefaults::standard(); }
    // Writes what is pending and reads the folder again into a new standard store.
    void reopen() {
        UserDefaults::setStandard(nullptr);
        UserDefaults::setStandard(std::make_shared<UserDefaults>(m_folder.path()));
    }
    const TempFolder& folder() const { return m_folder; }

private:
    TempFolder m_folder;
    std::shared_ptr<UserDefaults> m_previous;
};

} // namespace tovra::test
