"use client";
// The note editor: a BlockNote block editor over one Markdown note, with callouts, the properties
// block, the title field, autosave, smart paste, drops from the file tree, resolved image and file
// blocks, the AI edit action, and live wiki links, embeds, diagrams, audio players and link
// cards. The host owns loading and saving through the callbacks.
import "@blocknote/core/fonts/inter.css";
import "@blocknote/mantine/style.css";
import "./editor.css";

import { en as bnEn, ja as bnJa, ko as bnKo } from "@blocknote/core/locales";
import { BlockNoteView } from "@blocknote/mantine";
import { useCreateBlockNote } from "@blocknote/react";
import { forwardRef, useEffect, useImperativeHandle, useRef } from "react";

import { AiEditBox } from "@/components/shared";
import { useI18n, useLang } from "@/lib/i18n";

import { installFastBlockLookup, installFastIds } from "../../lib/editor/blockLookup";
import { installFastFragmentIndex } from "../../lib/editor/fragmentIndex";
import { lightBlocksExtension, markLightBlocks } from "../../lib/editor/lazyBlocks";
import { guessedHeight, installFastNodeViews } from "../../lib/editor/nodeViews";
import { calloutText } from "./callout";
import { insertMarkdownAfter } from "./documentBlocks";
import { EditorMenus } from "./EditorMenus";
import { caretBlockExtension } from "./extensions";
import { useAiEdit } from "./hooks/useAiEdit";
import { useFileDrop } from "./hooks/useFileDrop";
import { useFileUrls } from "./hooks/useFileUrls";
import { useKeyboard } from "./hooks/useKeyboard";
import { useLinkExtensions } from "./hooks/useLinkExtensions";
import { initialBlocksOf, useLoading } from "./hooks/useLoading";
import { usePaste } from "./hooks/usePaste";
import { useSaving } from "./hooks/useSaving";
import { useSlashMenu } from "./hooks/useSlashMenu";
import { useTitle } from "./hooks/useTitle";
import { useWikiSuggestions } from "./hooks/useWikiSuggestions";
import { Properties } from "./Properties";
import { TitleField } from "./TitleField";
import { rawText } from "./raw";
import { editorSchema, type EditorInstance } from "./schema";
import type { EditorHandle, EditorMeta, EditorProps } from "./types";

export { FILE_DRAG_TYPE } from "./hooks/useFileDrop";
export { editorSchema, type EditorInstance } from "./schema";
export type { EditorHandle, EditorMeta, EditorProps } from "./types";

const fastLookup = new WeakSet<object>();
installFastIds();

export const Editor = forwardRef<EditorHandle, EditorProps>(function Editor(props, ref) {
  const { t } = useI18n();
  const { lang } = useLang();
  calloutText.cycle = t("editor.callout.cycle");
  rawText.label = t("editor.raw.label");
  rawText.edit = t("editor.raw.edit");
  rawText.done = t("editor.raw.done");
  const latest = useRef(props);
  latest.current = props;
  const metaRef = useRef<EditorMeta>(props.meta);
  const initialBlocks = initialBlocksOf(props.initialBlocks);

  // Made before the editor, which they reach through this ref once it exists.
  const editorRef = useRef<EditorInstance>(null!);
  const saving = useSaving(editorRef, latest, metaRef);
  const pasteHandler = usePaste(latest, saving.changed);
  const resolveFileUrl = useFileUrls(latest);
  const extensions = useLinkExtensions(latest);
  const caretBlock = useRef<ReturnType<typeof caretBlockExtension> | null>(null);
  caretBlock.current ??= caretBlockExtension();
  const lightBlocks = useRef<ReturnType<typeof lightBlocksExtension> | null>(null);
  lightBlocks.current ??= lightBlocksExtension();

  const editor = useCreateBlockNote(
    {
      schema: editorSchema,
      // The library's own texts (menus, toolbars, placeholders) in the UI language.
      dictionary: lang === "ko" ? bnKo : lang === "ja" ? bnJa : bnEn,
      initialContent: initialBlocks,
      resolveFileUrl,
      pasteHandler,
      extensions: [...extensions, caretBlock.current, lightBlocks.current],
      // Code blocks are not highlighted (no highlighter is given), so the pass that would is left out.
      disableExtensions: ["code-block-highlighter"],
    },
    [],
  ) as EditorInstance;
  if (editorRef.current !== editor || !fastLookup.has(editor)) {
    fastLookup.add(editor);
    installFastBlockLookup(editor);
    installFastNodeViews(editor);
    installFastFragmentIndex(editor.prosemirrorState.doc.content);
    // opened from saved blocks: the view is made over them in this very render
    if (initialBlocks && typeof window !== "undefined") markLightBlocks(editor.prosemirrorState.doc, window.innerHeight, guessedHeight);
  }
  editorRef.current = editor;

  const { ready, inBody, onChange } = useLoading(editor, latest, metaRef, saving, initialBlocks);
  const title = useTitle(editor, latest, metaRef, saving);
  const { onDragOver, onDrop } = useFileDrop(editor, latest, saving.changed);
  const { onKeyDownCapture } = useKeyboard(editor);
  const ai = useAiEdit(editor, latest, saving.changed);
  const slashItems = useSlashMenu(editor);
  const wikiItems = useWikiSuggestions(editor, latest);

  // The body takes the focus once it is shown.
  const autoFocused = useRef(false);
  useEffect(() => {
    if (!props.autoFocusBody || !ready || autoFocused.current) return;
    autoFocused.current = true;
    const first = editor.document[0];
    if (first) editor.setTextCursorPosition(first, "start");
    editor.focus();
    latest.current.onBodyAutoFocused?.();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, ready]);

  const { changed, flush, discardPending, holdPending, retry, markdownNow } = saving;
  useImperativeHandle(
    ref,
    () => ({
      flush,
      discardPending,
      holdPending,
      retry,
      getMarkdown: () => markdownNow(),
      insertMarkdown: (markdown: string) => {
        insertMarkdownAfter(editor, markdown);
        changed();
      },
    }),
    [editor, changed, flush, discardPending, holdPending, retry, markdownNow],
  );

  const focusBody = () => {
    const first = editor.document[0];
    if (first) editor.setTextCursorPosition(first, "start");
    editor.focus();
  };

  const rootClass = `orv-editor${inBody ? " orv-editor--title-in-body" : ""}`;
  return (
    <div className={rootClass} onKeyDownCapture={onKeyDownCapture} onDragOverCapture={onDragOver} onDropCapture={onDrop}>
      {props.propertiesHost && (
        <Properties
          host={props.propertiesHost}
          extra={props.meta.extra}
          onChange={(extra) => {
            const { extra: _old, ...rest } = metaRef.current;
            metaRef.current = extra ? { ...rest, extra } : rest;
            changed();
          }}
        />
      )}
      {!inBody && (
        <TitleField
          state={title}
          onEnter={() => {
            latest.current.onTitleEnter?.();
            focusBody();
          }}
        />
      )}
      {/* Shown once the note's blocks are in place: the view is built once, over the whole note. */}
      {ready && (
        <BlockNoteView editor={editor} onChange={onChange} slashMenu={false} formattingToolbar={false} className="orv-editor__body">
          <EditorMenus slashItems={slashItems} wikiItems={wikiItems} canRewrite={ai.canRewrite} onOpenAi={ai.openAi} />
        </BlockNoteView>
      )}
      {ai.aiState && (
        <AiEditBox
          rect={ai.aiState.rect}
          selectedText={ai.aiState.selection}
          busy={ai.aiState.busy}
          error={ai.aiState.error}
          onSubmit={(instruction) => void ai.submitAi(instruction)}
          onClose={ai.closeAi}
        />
      )}
    </div>
  );
});

export default Editor;
