#pragma once

#include <QFile>
#include <memory>
#include <string>

namespace tovra {

// The local file at path open for reading as a Qt device; null when it cannot be opened. The name is
// handed to the system as its bytes, so a name that is not UTF-8 (which a QString would not keep) opens
// too. A FIFO does not block: reading it gives nothing.
std::unique_ptr<QFile> openLocalFileDevice(const std::string& path);

} // namespace tovra
