// The OpenGL entry points the renderer uses, loaded from the current context. Everything here is
// in both desktop OpenGL 3.3 core and OpenGL ES 3.0, so the same calls run on a phone's GPU.
// Only the renderer and the window include this header; nothing else touches GL.
#pragma once
#include <GL/glcorearb.h>

#include <string>

namespace engine::gl {

#define STAMPEDO_GL_FUNCTIONS(X)                                            \
  X(PFNGLGETERRORPROC, GetError)                                            \
  X(PFNGLGETSTRINGPROC, GetString)                                          \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                      \
  X(PFNGLVIEWPORTPROC, Viewport)                                            \
  X(PFNGLSCISSORPROC, Scissor)                                              \
  X(PFNGLCLEARPROC, Clear)                                                  \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                        \
  X(PFNGLENABLEPROC, Enable)                                                \
  X(PFNGLDISABLEPROC, Disable)                                              \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                          \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                          \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                          \
  X(PFNGLCULLFACEPROC, CullFace)                                            \
  X(PFNGLFRONTFACEPROC, FrontFace)                                          \
  X(PFNGLFINISHPROC, Finish)                                                \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                        \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                      \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                        \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                    \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                  \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                      \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                      \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                  \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                        \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                  \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                        \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                  \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                        \
  X(PFNGLBUFFERDATAPROC, BufferData)                                        \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                  \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                              \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                        \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                              \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)              \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                      \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                      \
  X(PFNGLVERTEXATTRIB1FPROC, VertexAttrib1f)                                \
  X(PFNGLCREATESHADERPROC, CreateShader)                                    \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                    \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                  \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                      \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                            \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                    \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                  \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                    \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                      \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                    \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                          \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                  \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                        \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                        \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                          \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                          \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                          \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                          \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                          \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                            \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                              \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                        \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                              \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)              \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                              \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                            \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                      \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                            \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, RenderbufferStorageMultisample)

#define STAMPEDO_GL_DECLARE(type, name) extern type name;
// These pointers start out null and can be called only once Load has set them. On some platforms
// an address is valid only for the context that was current when it was fetched, so make the
// context current before loading, and load again after replacing it. A row added to the list
// becomes a requirement: Load returns false if that one lookup gives null, even when nothing calls
// the function. Keep to functions that desktop OpenGL 3.3 core and OpenGL ES 3.0 both have, or
// start-up can fail on one of them.
STAMPEDO_GL_FUNCTIONS(STAMPEDO_GL_DECLARE)
#undef STAMPEDO_GL_DECLARE

// Loads every entry point through `getProc` (SDL_GL_GetProcAddress). False, with the first
// missing name in `missing`, when the context lacks one.
bool Load(void* (*getProc)(const char* name), std::string& missing);

}  // namespace engine::gl
