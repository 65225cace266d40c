// Parses a shader text for the tests and keeps the tree and its messages together.
#pragma once

#include "External/prismal/Library/ShaderParserInterm.h"

#include <string>

struct ParsedShader
{
    Prismal::ParserShaderPtr tree;
    Prismal::ParserErrors messages;

    // "line:text" of every message, in order, joined by "|".
    std::string Messages() const
    {
        std::string all;
        for (const Prismal::ParserError& error : messages.Items())
        {
            if (!all.empty())
                all += "|";
            all += std::to_string(error.line) + ":" + error.message;
        }
        return all;
    }
};

inline ParsedShader ParseText(const std::string& text, int api = 8)
{
    ParsedShader result;
    result.tree = Prismal::ParseShaderSource(text.data(), text.size(), api, result.messages);
    return result;
}

inline const Prismal::ParserPass& PassAt(const Prismal::ParserShader& shader, size_t subShader, size_t pass)
{
    return static_cast<const Prismal::ParserPass&>(*shader.subShaders.at(subShader)->passes.at(pass));
}
