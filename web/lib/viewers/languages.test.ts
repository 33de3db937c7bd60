import { describe, expect, it } from "vitest";

import { fileKindOf } from "@/lib/workspace";

import { codeLanguageOf } from "./languages";

describe("codeLanguageOf", () => {
  // the file's kind is checked beside its language: every code file gets a language, text files none
  it.each([
    ["src/app.tsx", "code", "typescript"],
    ["lib/index.TS", "code", "typescript"],
    ["web/run.mjs", "code", "javascript"],
    ["config.cjs", "code", "javascript"],
    ["tsconfig.jsonc", "code", "json"],
    ["main.rs", "code", "rust"],
    ["server.go", "code", "go"],
    ["tool.py", "code", "python"],
    ["App.kt", "code", "kotlin"],
    ["view.swift", "code", "swift"],
    ["util.h", "code", "c"],
    ["engine.cc", "code", "cpp"],
    ["engine.hpp", "code", "cpp"],
    ["Program.cs", "code", "csharp"],
    ["index.php", "code", "php"],
    ["setup.zsh", "code", "bash"],
    ["ci.yml", "code", "yaml"],
    ["Cargo.toml", "code", "ini"],
    ["schema.sql", "code", "sql"],
    ["theme.less", "code", "less"],
    ["pom.xml", "code", "xml"],
    ["Card.vue", "code", "xml"],
    ["build.dockerfile", "code", "dockerfile"],
    ["query.gql", "code", "graphql"],
    ["init.lua", "code", "lua"],
    ["plot.R", "code", "r"],
    ["main.dart", "code", "dart"],
    ["Build.scala", "code", "scala"],
    // an image by kind, XML by language
    ["logo.svg", "image", "xml"],
    // special names, in any case and in any folder
    ["Dockerfile", "code", "dockerfile"],
    ["Dockerfile.dev", "code", "dockerfile"],
    ["deploy/Containerfile", "code", "dockerfile"],
    ["GNUmakefile", "code", "makefile"],
    ["Makefile.am", "code", "makefile"],
    ["Gemfile", "code", "ruby"],
    ["Vagrantfile", "code", "ruby"],
    [".bashrc", "code", "bash"],
    ["home/.bash_aliases", "code", "bash"],
    [".profile", "code", "bash"],
    [".EditorConfig", "code", "ini"],
    [".gitconfig", "code", "ini"],
    // the name wins over an extension of its own
    ["dockerfile.yml", "code", "dockerfile"],
    // text files and names nobody knows
    [".env.local", "text", "plaintext"],
    ["notes.txt", "text", "plaintext"],
    [".gitignore", "text", "plaintext"],
    ["README", "other", "plaintext"],
    ["dockerfiles", "other", "plaintext"],
    ["trailing.", "other", "plaintext"],
  ])("%s is %s in %s", (path, kind, language) => {
    expect(fileKindOf(path)).toBe(kind);
    expect(codeLanguageOf(path)).toBe(language);
  });
});
