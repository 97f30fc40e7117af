#pragma once
// The empty tables of a content file, for the benchmarks that write one.

inline constexpr char cContentTablesSql[] =
    "CREATE TABLE appsettings (id, lang, appsetting); CREATE TABLE texts (id, lang, text);"
    "CREATE TABLE options (id, lang, option); CREATE TABLE icons (id, lang, icon);"
    "CREATE TABLE images (id, lang, image); CREATE TABLE thumbs (id, lang, thumb);"
    "CREATE TABLE documents (id, lang, document); CREATE TABLE kbs (kb); CREATE TABLE wwws (id, www);"
    "CREATE TABLE dklangs (dklang);";
