// Framebuffer objects for the scene's own copies and layers: whether the
// context has them, and the host's bindings kept while the scene draws into
// one of its own, put back when the keeper goes out of scope.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

// True when the context can draw into framebuffer objects.
inline bool HasFramebufferObjects()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version != nullptr && std::atoi(version) >= 3) return true;
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_ARB_framebuffer_object") != nullptr;
}

class KeptBindings {
public:
    KeptBindings()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    }
    ~KeptBindings()
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn_));
    }
    KeptBindings(const KeptBindings&) = delete;
    KeptBindings& operator=(const KeptBindings&) = delete;
    GLuint drawn() const { return static_cast<GLuint>(drawn_); }

private:
    GLint drawn_ = 0;
    GLint read_ = 0;
};
