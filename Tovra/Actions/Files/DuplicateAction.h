#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "TovraApi/UI/Action.h"

namespace tovra {

// "core.duplicate": copies each active file beside itself under a free copy name ("a (Copy).txt"); the
// panes on the folder reload afterwards.
class DuplicateAction final : public Action {
public:
    explicit DuplicateAction(FileActionEnvironment environment) : m_environment(std::move(environment)) {}
    static const std::shared_ptr<DuplicateAction>& shared();

    std::string id() const override { return "core.duplicate"; }
    std::string name() const override { return "Duplicate"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    FileActionEnvironment m_environment;
};

} // namespace tovra
