#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "Tovra/Operations/CopyEntry.h"
#include "TovraApi/UI/Action.h"

#include <string>
#include <vector>

namespace tovra {

// Copies or moves the active files into the inactive pane's folder, asking for the folder first when
// askForPath (a prompt whose default is the inactive pane's folder; relative text counts from the active
// pane's folder). The panes showing the target or the source folder reload after the task.
class AbstractCopyAction : public Action {
public:
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

    virtual bool askForPath() const = 0;
    virtual CopyMode mode() const = 0;

    // Submits the copy of files into target and arranges the refresh.
    void startCopy(const File& target, const ActionContext& context, const std::vector<File>& files,
                   const File& source) const;

protected:
    explicit AbstractCopyAction(FileActionEnvironment environment) : m_environment(std::move(environment)) {}

private:
    FileActionEnvironment m_environment;
};

// "core.copy": asks for the folder, then copies.
class CopyToAction final : public AbstractCopyAction {
public:
    explicit CopyToAction(FileActionEnvironment environment) : AbstractCopyAction(std::move(environment)) {}
    static const std::shared_ptr<CopyToAction>& shared();
    std::string id() const override { return "core.copy"; }
    std::string name() const override { return "Copy"; }
    std::string menuName() const override { return "Copy to…"; }
    bool askForPath() const override { return true; }
    CopyMode mode() const override { return CopyMode::copy; }
};

// "core.copy.inactive": copies into the inactive pane's folder without a question.
class CopyAction final : public AbstractCopyAction {
public:
    explicit CopyAction(FileActionEnvironment environment) : AbstractCopyAction(std::move(environment)) {}
    static const std::shared_ptr<CopyAction>& shared();
    std::string id() const override { return "core.copy.inactive"; }
    std::string name() const override { return "Copy to Inactive Pane"; }
    std::string shortName() const override { return "Copy"; }
    bool askForPath() const override { return false; }
    CopyMode mode() const override { return CopyMode::copy; }
};

// "core.move": asks for the folder, then moves.
class MoveToAction final : public AbstractCopyAction {
public:
    explicit MoveToAction(FileActionEnvironment environment) : AbstractCopyAction(std::move(environment)) {}
    static const std::shared_ptr<MoveToAction>& shared();
    std::string id() const override { return "core.move"; }
    std::string name() const override { return "Move"; }
    std::string menuName() const override { return "Move to…"; }
    bool askForPath() const override { return true; }
    CopyMode mode() const override { return CopyMode::move; }
};

// "core.move.inactive": moves into the inactive pane's folder without a question.
class MoveAction final : public AbstractCopyAction {
public:
    explicit MoveAction(FileActionEnvironment environment) : AbstractCopyAction(std::move(environment)) {}
    static const std::shared_ptr<MoveAction>& shared();
    std::string id() const override { return "core.move.inactive"; }
    std::string name() const override { return "Move to Inactive Pane"; }
    std::string shortName() const override { return "Move"; }
    bool askForPath() const override { return false; }
    CopyMode mode() const override { return CopyMode::move; }
};

} // namespace tovra
