#pragma once

#include "Nodra/Nodra.h"
#include "TovraApi/UI/Action.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovra {

// A configured launcher from "gadgets", run as an action of its own.
class Gadget : public Action {
public:
    // Starts argv[0] with the rest as arguments, detached, in workingDirectory when given; an empty text for
    // success, else what went wrong. Never goes through a shell.
    using Starter = std::function<std::string(const std::vector<std::string>& argv,
                                              const std::optional<std::string>& workingDirectory)>;
    // Shows a start that failed: the message and the error.
    using FailurePresenter = std::function<void(const std::string& message, const std::string& error)>;

    Gadget(std::string id, std::string name) : m_id(std::move(id)), m_name(std::move(name)) {}

    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    std::optional<QIcon> touchBarIcon() const override;
    bool isApplicable(const ActionContext&) const override { return true; }
    void apply(const ActionContext& context) const override { run(context); }
    void setup(QAction&, const ActionContext&) const override {}

    virtual void run(const ActionContext& context) const = 0;

    // The list placeholders as a whole argument give one entry per active file; any other argument gives
    // itself with expandGadgetText.
    static std::vector<std::string> expandArgument(const std::string& arg, const ActionContext& context);

    // platform::spawnDetached: the names' bytes as they are; the child is never waited for.
    static std::string startDetached(const std::vector<std::string>& argv,
                                     const std::optional<std::string>& workingDirectory);
    static void showFailure(const std::string& message, const std::string& error);

    void setStarter(Starter starter) { m_starter = std::move(starter); }
    void setFailurePresenter(FailurePresenter presenter) { m_presenter = std::move(presenter); }

protected:
    const Starter& starter() const { return m_starter; }
    const FailurePresenter& presenter() const { return m_presenter; }
    void start(const std::vector<std::string>& argv,
               const std::optional<std::string>& workingDirectory) const;

private:
    std::string m_id;
    std::string m_name;
    Starter m_starter = startDetached;
    FailurePresenter m_presenter = showFailure;
};

// "${user.home}", "${current.file.name}", "${current.file.path}", "${active.folder.path}" ("active.dir"),
// "${inactive.folder.path}" ("inactive.dir") replaced everywhere, in that order; paths of non-local file
// systems and missing sources are empty.
std::string expandGadgetText(const std::string& text, const ActionContext& context);

// Starts a program with arguments, by default in the active pane's local folder.
class ExecGadget final : public Gadget {
public:
    ExecGadget(std::string id, std::string name, std::string executableFile, std::vector<std::string> args,
               std::optional<std::string> workingDirectory)
        : Gadget(std::move(id), std::move(name)), m_executableFile(std::move(executableFile)),
          m_args(std::move(args)), m_workingDirectory(std::move(workingDirectory)) {}

    void run(const ActionContext& context) const override;

    const std::string& executableFile() const { return m_executableFile; }
    const std::vector<std::string>& args() const { return m_args; }
    const std::optional<std::string>& workingDirectory() const { return m_workingDirectory; }

private:
    std::string m_executableFile;
    std::vector<std::string> m_args;
    std::optional<std::string> m_workingDirectory;
};

// Opens files with an application: its command line, then the arguments, then the files' paths. The
// application's entry is read and the program started on the global queue.
class ApplicationGadget final : public Gadget {
public:
    ApplicationGadget(std::string id, std::string name, std::string application,
                      std::vector<std::string> args, std::vector<std::string> files)
        : Gadget(std::move(id), std::move(name)), m_application(std::move(application)),
          m_args(std::move(args)), m_files(std::move(files)) {}

    void run(const ActionContext& context) const override;

    // A desktop entry's path or an executable's.
    const std::string& application() const { return m_application; }
    const std::vector<std::string>& args() const { return m_args; }
    const std::vector<std::string>& files() const { return m_files; }

private:
    std::string m_application;
    std::vector<std::string> m_args;
    std::vector<std::string> m_files;
};

// Resolves an "application" text to a desktop entry or executable path; reads the disk.
using GadgetApplicationFinder = std::function<std::optional<std::string>(const std::string& text)>;

// One element of "gadgets"; none when it is malformed or its application is not found.
std::shared_ptr<Gadget> parseGadget(const nodra::ValuePtr& value,
                                    const GadgetApplicationFinder& findApplication);
// Every gadget of a "gadgets" value, in order; none for a value that is not an array.
std::vector<std::shared_ptr<Gadget>> parseGadgets(const nodra::ValuePtr& value,
                                                  const GadgetApplicationFinder& findApplication);

} // namespace tovra
