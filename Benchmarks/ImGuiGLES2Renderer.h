// Dear ImGui with its default font's atlas uploaded, and a minimal ES 2.0 renderer of its draw
// lists: the comparison side of the GUI benchmarks, on the same context as the engine's drawing.
// Needs a current ES 2.0 context when constructed.
#pragma once

#include "Platform/EAGL/GLESFunctions.h"

#include <imgui/imgui.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Owns the GL objects needed to draw Dear ImGui's output. The constructor creates the ImGui
// context, uploads the textures, links the shader program and makes the buffers; Draw then replays
// a finished frame's command lists with them. Texture names travel through ImGui as texture ids
// and are turned back into GL names for each command. Draw sets the program, blending, depth and
// buffer state it needs and leaves it set, so other drawing on the same context must set its own.
struct ImGuiGLES2Renderer
{
    int screenWidth, screenHeight; // pixels, the display size and the projection
    GLuint program = 0, fontTexture = 0, imageTexture = 0, vertexBuffer = 0, indexBuffer = 0;
    // GL returns -1 for a uniform or attribute it cannot find, so -1 also serves as the value
    // before linking.
    GLint projection = -1, sampler = -1;
    GLint position = -1, uv = -1, color = -1;

    ImGuiGLES2Renderer(int width, int height) : screenWidth(width), screenHeight(height)
    {
        // The context must exist before GetIO, which returns the current context's settings.
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(screenWidth), float(screenHeight));
        // Without an ini file ImGui neither loads nor saves window layout, so one run cannot
        // affect the next.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int atlasWidth = 0, atlasHeight = 0;
        // The atlas keeps ownership of the returned pixels, so they are not freed here.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlasWidth, &atlasHeight);
        GLESFunctions& gl = GLES2();
        fontTexture = Upload(pixels, atlasWidth, atlasHeight);
        // A 32 x 32 opaque white image: the fragment shader multiplies by the texel, so drawing
        // with it shows the vertex colour unchanged.
        std::vector<unsigned char> image(32 * 32 * 4, 255);
        imageTexture = Upload(image.data(), 32, 32);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(fontTexture)));
        const char* vertex = "uniform mat4 projection; attribute vec2 position; attribute vec2 uv; attribute vec4 color;\n"
                             "varying vec2 fuv; varying vec4 fcolor;\n"
                             "void main() { fuv = uv; fcolor = color; gl_Position = projection * vec4(position, 0, 1); }\n";
        // ES 2.0 fragment shaders have no default float precision, so the precision statement is
        // required for the shader to compile.
        const char* fragment = "precision mediump float; uniform sampler2D texture0; varying vec2 fuv; varying vec4 fcolor;\n"
                               "void main() { gl_FragColor = fcolor * texture2D(texture0, fuv); }\n";
        program = gl.glCreateProgram();
        for (const auto& stage : {std::make_pair(GLenum(GL_VERTEX_SHADER), vertex), std::make_pair(GLenum(GL_FRAGMENT_SHADER), fragment)})
        {
            const GLuint shader = gl.glCreateShader(stage.first);
            gl.glShaderSource(shader, 1, &stage.second, nullptr);
            gl.glCompileShader(shader);
            gl.glAttachShader(program, shader);
        }
        gl.glLinkProgram(program);
        // Locations are assigned by linking, so they can only be asked for after it.
        projection = gl.glGetUniformLocation(program, "projection");
        sampler = gl.glGetUniformLocation(program, "texture0");
        position = gl.glGetAttribLocation(program, "position");
        uv = gl.glGetAttribLocation(program, "uv");
        color = gl.glGetAttribLocation(program, "color");
        gl.glGenBuffers(1, &vertexBuffer);
        gl.glGenBuffers(1, &indexBuffer);
    }

    // The texture has one level only. GL's default minifying filter expects mipmaps and would
    // leave it incomplete, so a linear filter is set.
    static GLuint Upload(const unsigned char* pixels, int width, int height)
    {
        GLESFunctions& gl = GLES2();
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        return texture;
    }

    // Draws the rendered frame's lists; returns the draw calls made.
    int Draw(const ImDrawData& data)
    {
        GLESFunctions& gl = GLES2();
        gl.glUseProgram(program);
        // Column by column, this maps x to 2x / width - 1 and y to 1 - 2y / height. On a 1280 x
        // 720 screen (0, 0) goes to (-1, 1) and (1280, 720) to (1, -1); y is flipped because ImGui
        // counts down from the top.
        const float ortho[16] = {2.0f / screenWidth, 0, 0, 0, 0, -2.0f / screenHeight, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
        gl.glUniformMatrix4fv(projection, 1, GL_FALSE, ortho);
        gl.glUniform1i(sampler, 0);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Overlap is settled by the order of the commands, so the depth test must not reject later
        // ones.
        gl.glDisable(GL_DEPTH_TEST);
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        gl.glEnableVertexAttribArray(GLuint(position));
        gl.glEnableVertexAttribArray(GLuint(uv));
        gl.glEnableVertexAttribArray(GLuint(color));
        int calls = 0;
        for (int n = 0; n < data.CmdListsCount; ++n)
        {
            const ImDrawList* list = data.CmdLists[n];
            // Each list has its own vertices and indices, so both buffers are refilled before its
            // commands are drawn.
            gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->VtxBuffer.Size * sizeof(ImDrawVert)), list->VtxBuffer.Data,
                            GL_STREAM_DRAW);
            gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                            list->IdxBuffer.Data, GL_STREAM_DRAW);
            gl.glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                                     reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
            gl.glVertexAttribPointer(GLuint(uv), 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                                     reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
            // Colours are four bytes, normalised so that 255 reaches the shader as 1.0.
            gl.glVertexAttribPointer(GLuint(color), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                                     reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
            for (const ImDrawCmd& command : list->CmdBuffer)
            {
                gl.glBindTexture(GL_TEXTURE_2D, GLuint(intptr_t(command.GetTexID())));
                // The index type follows the size ImGui was built with, and the offset is in
                // bytes: with 2-byte indices, IdxOffset 300 becomes 600.
                gl.glDrawElements(GL_TRIANGLES, GLsizei(command.ElemCount),
                                  sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                  reinterpret_cast<void*>(intptr_t(command.IdxOffset * sizeof(ImDrawIdx))));
                ++calls;
            }
        }
        return calls;
    }
};
