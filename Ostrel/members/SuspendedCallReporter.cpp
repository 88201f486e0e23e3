/*
 * Keeps the reports as a stack linked through the live Scope objects, so Scopes must end in
 * reverse order of creation.
 */
#include "Ostrel/members/SuspendedCallReporter.h"

#include <utility>

namespace ostrel {

namespace {

const SuspendedCallReporter::Report* innermost = nullptr;

} // namespace

SuspendedCallReporter::Scope::Scope(Report report) : m_report(std::move(report)), m_previous(innermost) {
    innermost = &m_report;
}

SuspendedCallReporter::Scope::~Scope() {
    innermost = m_previous;
}

SuspendedCallReporter::Report SuspendedCallReporter::current() {
    // Hands out a copy, which stays callable after its Scope has ended.
    return innermost ? *innermost : Report();
}

} // namespace ostrel
