#pragma once

#include "Tovra/Actions/FileActionEnvironment.h"
#include "TovraApi/FileModel/File.h"
#include "TovraApi/UI/Action.h"

#include <string>
#include <vector>

namespace tovra {

// "no items", the one file's name in double quotes, or "N items".
std::string describeItems(const std::vector<File>& files);

// "core.delete": deletes the active files permanently, after a confirmation unless "core.delete.confirm"
// is off. Applicable on a writable folder with a current row.
class DeleteAction final : public Action {
public:
    explicit DeleteAction(FileActionEnvironment environment) : m_environment(std::move(environment)) {}
    static const std::shared_ptr<DeleteAction>& shared();

    std::string id() const override { return "core.delete"; }
    std::string name() const override { return "Delete"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    FileActionEnvironment m_environment;
};

// "core.trash": moves the active files to the trash, after a confirmation unless "core.trash.confirm" is
// off. A folder without a trash hands over to the delete action through the window.
class TrashAction final : public Action {
public:
    TrashAction(FileActionEnvironment environment, std::shared_ptr<DeleteAction> deleteAction)
        : m_environment(std::move(environment)), m_deleteAction(std::move(deleteAction)) {}
    static const std::shared_ptr<TrashAction>& shared();

    std::string id() const override { return "core.trash"; }
    std::string name() const override { return "Move to Trash"; }
    std::string shortName() const override { return "Trash"; }
    bool isApplicable(const ActionContext& context) const override;
    void apply(const ActionContext& context) const override;
    void setup(QAction&, const ActionContext&) const override {}

private:
    FileActionEnvironment m_environment;
    std::shared_ptr<DeleteAction> m_deleteAction;
};

} // namespace tovra
