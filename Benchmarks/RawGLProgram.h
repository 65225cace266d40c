// The raw GLES 2 side of the drawing benchmarks: one program from a vertex and a fragment
// source, its attributes bound to locations 0, 1, … in the order given, then linked. The shaders
// are released at once: the program keeps them until it is deleted itself.
#pragma once

#include "Platform/EAGL/GLESFunctions.h"

#include <initializer_list>

inline GLuint LinkRawProgram(GLESFunctions& gl, const char* vertexSource, const char* fragmentSource,
                             std::initializer_list<const char*> attributes)
{
    const GLuint shaders[2] = {gl.glCreateShader(GL_VERTEX_SHADER), gl.glCreateShader(GL_FRAGMENT_SHADER)};
    gl.glShaderSource(shaders[0], 1, &vertexSource, nullptr);
    gl.glShaderSource(shaders[1], 1, &fragmentSource, nullptr);
    const GLuint program = gl.glCreateProgram();
    for (GLuint shader : shaders)
    {
        gl.glCompileShader(shader);
        gl.glAttachShader(program, shader);
    }
    GLuint location = 0;
    for (const char* attribute : attributes)
        gl.glBindAttribLocation(program, location++, attribute);
    gl.glLinkProgram(program);
    for (GLuint shader : shaders)
        gl.glDeleteShader(shader);
    return program;
}
