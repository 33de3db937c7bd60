// The editor's block schema (the library's blocks with callouts and raw source blocks) and the
// types of an editor and a block over it.
import { BlockNoteSchema, defaultBlockSpecs, type Block, type BlockNoteEditor } from "@blocknote/core";

import { createCallout } from "./callout";
import { createRaw } from "./raw";

export const editorSchema = BlockNoteSchema.create({
  blockSpecs: { ...defaultBlockSpecs, callout: createCallout(), raw: createRaw() },
});

export type EditorInstance = BlockNoteEditor<
  typeof editorSchema.blockSchema,
  typeof editorSchema.inlineContentSchema,
  typeof editorSchema.styleSchema
>;

export type EditorBlock = Block<typeof editorSchema.blockSchema, typeof editorSchema.inlineContentSchema, typeof editorSchema.styleSchema>;
