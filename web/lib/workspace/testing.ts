// What tests use of the workspace subsystem beyond its face: the contract every back end is held
// to, the front-matter reader of the note codec, and the fake workspace behind the sync tests.
export * from "./api/contract";
export { splitFrontMatter } from "./note/frontMatter";
