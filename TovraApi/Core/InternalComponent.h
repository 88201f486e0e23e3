#pragma once

namespace tovra {

// Marks an extension that ships with the application (the built-in plug-in's components, bundled native
// plug-ins): in every extension list it comes before the extensions of other plug-ins. An extension
// carries it as a further base class.
class InternalComponent {
public:
    virtual ~InternalComponent() = default;
};

} // namespace tovra
