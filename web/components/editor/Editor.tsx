"use client";
// The note editor: a BlockNote block editor over one Markdown note, with callouts, the properties
// block, the title field, autosave, smart paste, drops from the file tree, resolved image and file
// blocks and the AI edit action. The host owns loading and saving through the callbacks.
import "@blocknote/core/fonts/inter.css";
import "@blocknote/mantine/style.css";
import "./editor.css";

import { BlockNoteSchema, defaultBlockSpecs, type Block, type BlockNoteEditor } from "@blocknote/core";
import { filterSuggestionItems } from "@blocknote/core/extensions";
import { en as bnEn, ja as bnJa, ko as bnKo } from "@blocknote/core/locales";
import { BlockNoteView } from "@blocknote/mantine";
import {
  FormattingToolbar,
  FormattingToolbarController,
  getDefaultReactSlashMenuItems,
  getFormattingToolbarItems,
  SuggestionMenuController,
  useComponentsContext,
  useCreateBlockNote,
  type DefaultReactSuggestionItem,
} from "@blocknote/react";
import { forwardRef, useCallback, useEffect, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState } from "react";

import { isDesktop } from "@/lib/client";
import { REWRITABLE_TYPES, type Rect } from "@/lib/editor/aiBox";
import { createAutosave } from "@/lib/editor/autosave";
import { installFastBlockLookup } from "@/lib/editor/blockLookup";
import { droppedFileMarkdown, isDirectBlockUrl } from "@/lib/editor/links";
import { pastedImageNames, pasteTextPlan, savedFilesMarkdown, shouldUploadFiles, type SavedPaste } from "@/lib/editor/paste";
import { escapeBlock, LoadAborted, loadForBlocks, loadFromMarkdown, type MarkdownParser, type ParsedBlock, type SourceDocument } from "@/lib/editor/source";
import { stripLeadingTitleHeading, titleMatches } from "@/lib/editor/title";
import { useI18n, useLang } from "@/lib/i18n";
import { FILE_DRAG_TYPE } from "@/lib/workspace";
import { base64ToBytes } from "@/lib/workspace/api/base64";

import { AiEditBox, Sparkle } from "./AiEditBox";
import { calloutText, createCallout } from "./callout";
import { Properties } from "./Properties";
import { createRaw, rawText } from "./raw";

const fastLookup = new WeakSet<object>();

export const editorSchema = BlockNoteSchema.create({
  blockSpecs: { ...defaultBlockSpecs, callout: createCallout(), raw: createRaw() },
});
export type EditorInstance = BlockNoteEditor<
  typeof editorSchema.blockSchema,
  typeof editorSchema.inlineContentSchema,
  typeof editorSchema.styleSchema
>;
type EditorBlock = Block<typeof editorSchema.blockSchema, typeof editorSchema.inlineContentSchema, typeof editorSchema.styleSchema>;

export interface EditorMeta {
  id: string;
  title: string;
  created: string;
  updated: string;
  extra?: Record<string, unknown>;
}

export interface EditorProps {
  initialBlocks?: unknown[] | null;
  initialMarkdown?: string;
  meta: EditorMeta;
  onSave: (meta: EditorMeta, blocks: unknown[], markdown: string) => void | Promise<void>;
  saveDebounceMs?: number;
  onDirtyChange?: (dirty: boolean) => void;
  relPath?: string;
  onRenameTitle?: (title: string, meta: EditorMeta, blocks: unknown[], markdown: string) => boolean | void | Promise<boolean | void>;
  resolveFileSrc?: (noteRelPath: string, url: string) => Promise<{ base64: string; mime: string } | null>;
  onPasteFiles?: (files: File[]) => Promise<SavedPaste[] | null | undefined>;
  propertiesHost?: HTMLElement | null;
  onAiRewrite?: (args: { markdown: string; instruction: string; selection?: string }) => Promise<string>;
  onTitleEnter?: () => void;
  autoFocusBody?: boolean;
  onBodyAutoFocused?: () => void;
}

export interface EditorHandle {
  flush: () => Promise<void>;
  getMarkdown: () => string;
  insertMarkdown: (markdown: string) => void;
}

interface AiState {
  ids: string[];
  markdown: string;
  selection: string;
  rect: Rect | null;
  busy: boolean;
  error: string;
}

function isEmptyParagraph(block: EditorBlock): boolean {
  return block.type === "paragraph" && (!Array.isArray(block.content) || block.content.length === 0);
}

function blockText(block: EditorBlock): string {
  if (!Array.isArray(block.content)) return "";
  return block.content.map((c) => ("text" in c ? c.text : "content" in c ? c.content.map((x) => ("text" in x ? x.text : "")).join("") : "")).join("");
}

/** Whether the document's first non-empty block is a level-1 heading equal to the title. */
function titleInBody(blocks: EditorBlock[], title: string): boolean {
  const first = blocks.find((b) => !isEmptyParagraph(b));
  return !!first && first.type === "heading" && first.props.level === 1 && titleMatches(title, blockText(first));
}

/**
 * The document's top-level blocks up to its first one that is not an empty paragraph, read from
 * the editing state without converting the whole document (a keystroke in a long note stays cheap).
 */
function leadingBlocks(editor: EditorInstance): EditorBlock[] {
  const group = editor.prosemirrorState.doc.firstChild;
  const out: EditorBlock[] = [];
  if (!group) return out;
  for (let i = 0; i < group.childCount; i++) {
    const container = group.child(i);
    const content = container.firstChild;
    const id = container.attrs.id as string | undefined;
    if (!id) continue;
    if (content && content.type.name === "paragraph" && content.content.size === 0) continue;
    const block = editor.getBlock(id);
    if (block) out.push(block);
    break;
  }
  return out;
}

function isEmptyDocument(editor: EditorInstance): boolean {
  const doc = editor.document;
  return doc.length === 0 || (doc.length === 1 && isEmptyParagraph(doc[0]));
}

/** Inserts parsed blocks after `after` (or the last block); an empty document is replaced. */
function insertBlocksAfter(editor: EditorInstance, blocks: EditorBlock[], after?: string | null): void {
  if (blocks.length === 0) return;
  if (isEmptyDocument(editor)) {
    editor.replaceBlocks(editor.document, blocks);
    return;
  }
  const doc = editor.document;
  const ref = (after && editor.getBlock(after)) || doc[doc.length - 1];
  editor.insertBlocks(blocks, ref, "after");
}

function AiToolbarButton({ onOpen }: { onOpen: () => void }) {
  const Components = useComponentsContext()!;
  const { t } = useI18n();
  return (
    <Components.FormattingToolbar.Button
      className="orv-editor__ai-button"
      mainTooltip={t("editor.ai.title")}
      label={t("editor.ai.button")}
      icon={<Sparkle />}
      onClick={onOpen}
    >
      {t("editor.ai.button")}
    </Components.FormattingToolbar.Button>
  );
}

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
  const [title, setTitleState] = useState(props.meta.title);
  const titleRef = useRef(props.meta.title);
  const setTitle = (next: string) => {
    titleRef.current = next;
    setTitleState(next);
  };
  const committedTitle = useRef(props.meta.title);
  const suppressChange = useRef(false);
  const objectUrls = useRef(new Map<string, string>());
  const rootRef = useRef<HTMLDivElement | null>(null);
  const [aiState, setAiState] = useState<AiState | null>(null);
  // The note's body as read, which writes every block the user did not change back as it stood.
  const source = useRef<SourceDocument | null>(null);
  const sourceReady = useRef<Promise<void>>(Promise.resolve());
  const sourceSettled = useRef(false);
  const [failure, setFailure] = useState<unknown>(null);
  if (failure) throw failure instanceof Error ? failure : new Error(String(failure));

  const initialBlocks = props.initialBlocks && props.initialBlocks.length > 0 ? (props.initialBlocks as EditorBlock[]) : undefined;
  // Until a long note's blocks are in place the editor takes no input that the parse would replace.
  const [ready, setReady] = useState(() => !!initialBlocks || (props.initialMarkdown ?? "").trim() === "");
  const [inBody, setInBody] = useState(() =>
    initialBlocks ? titleInBody(initialBlocks, props.meta.title) : stripLeadingTitleHeading(props.initialMarkdown ?? "", props.meta.title) !== (props.initialMarkdown ?? ""),
  );

  const resolveFileUrl = useCallback(async (url: string): Promise<string> => {
    const desktopFile = /^file:/i.test(url) && isDesktop();
    if (isDirectBlockUrl(url) && !desktopFile) return url;
    const cached = objectUrls.current.get(url);
    if (cached) return cached;
    const { resolveFileSrc, relPath } = latest.current;
    let found: { base64: string; mime: string } | null = null;
    try {
      found = resolveFileSrc ? await resolveFileSrc(relPath ?? "", url) : null;
    } catch {
      found = null;
    }
    // The desktop web view never loads a file: address itself.
    if (!found) return desktopFile ? "" : url;
    const objectUrl = URL.createObjectURL(new Blob([base64ToBytes(found.base64) as BlobPart], { type: found.mime }));
    objectUrls.current.set(url, objectUrl);
    return objectUrl;
  }, []);

  const editor = useCreateBlockNote(
    {
      schema: editorSchema,
      // The library's own texts (menus, toolbars, placeholders) in the UI language.
      dictionary: lang === "ko" ? bnKo : lang === "ja" ? bnJa : bnEn,
      initialContent: initialBlocks,
      resolveFileUrl,
      pasteHandler: ({ event, editor: ed, defaultPasteHandler }) => handlePaste(event, ed as EditorInstance, defaultPasteHandler),
    },
    [],
  ) as EditorInstance;
  const editorRef = useRef(editor);
  // The document last seen: an update that leaves it as it was (the editor turning editable) is no change.
  const seenDoc = useRef<unknown>(editor.prosemirrorState.doc);
  if (editorRef.current !== editor || !fastLookup.has(editor)) {
    fastLookup.add(editor);
    installFastBlockLookup(editor);
  }
  editorRef.current = editor;

  const markDirty = useCallback((dirty: boolean) => latest.current.onDirtyChange?.(dirty), []);
  // Whether anything changed since the note was read or last saved: flushing an unchanged note
  // writes nothing, so a note only opened stays as it is on disk.
  const changedSinceSave = useRef(false);

  /** The document as Markdown: unchanged constructs as they stood, changed blocks exported. */
  const markdownNow = useCallback((): string => {
    const ed = editorRef.current;
    const doc = source.current;
    if (!doc) return ed.blocksToMarkdownLossy(ed.document);
    return doc.write(ed.prosemirrorState.doc, (id) => {
      const block = ed.getBlock(id);
      if (!block) return "";
      if (block.type === "raw") return (block.props as { source: string }).source;
      return ed.blocksToMarkdownLossy([escapeBlock(block)] as typeof block[]);
    });
  }, []);
  const markdownOf = useCallback((): string | Promise<string> => {
    if (sourceSettled.current) return markdownNow();
    return sourceReady.current.then(markdownNow);
  }, [markdownNow]);

  const autosave = useMemo(
    () =>
      createAutosave(async () => {
        changedSinceSave.current = false;
        const pending = markdownOf();
        const markdown = typeof pending === "string" ? pending : await pending;
        const blocks = editorRef.current.document;
        await latest.current.onSave(metaRef.current, blocks, markdown);
        markDirty(false);
      }, props.saveDebounceMs ?? 700),
    // The delay is fixed at creation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const changed = useCallback(() => {
    changedSinceSave.current = true;
    markDirty(true);
    autosave.touch();
  }, [autosave, markDirty]);

  // Read the initial Markdown after mounting, without marking the note dirty: parsed into blocks,
  // or, when the editor opened from saved blocks, matched to them in the background.
  useEffect(() => {
    let live = true;
    const signal = { aborted: false };
    let timer: ReturnType<typeof setTimeout> | undefined;
    const markdown = latest.current.initialMarkdown ?? "";
    const parser = editor as unknown as MarkdownParser;
    if (initialBlocks) {
      const shown = editor.prosemirrorState.doc;
      sourceReady.current = loadForBlocks(parser, markdown, initialBlocks as unknown as ParsedBlock[], 40, signal)
        .then((doc) => {
          doc.attach(shown);
          if (live) source.current = doc;
        })
        .catch(() => undefined);
    } else if (markdown.trim() !== "") {
      sourceReady.current = loadFromMarkdown(parser, markdown, 40, signal)
        .then(({ blocks, source: doc }) => {
          if (!live) return;
          suppressChange.current = true;
          editor.replaceBlocks(editor.document, blocks.length > 0 ? (blocks as unknown as EditorBlock[]) : [{ type: "paragraph" } as EditorBlock]);
          doc.attach(editor.prosemirrorState.doc);
          seenDoc.current = editor.prosemirrorState.doc;
          source.current = doc;
          setInBody(titleInBody(blocks as unknown as EditorBlock[], metaRef.current.title));
          setReady(true);
          timer = setTimeout(() => (suppressChange.current = false), 0);
        })
        .catch((e) => {
          if (live && !(e instanceof LoadAborted)) setFailure(e);
        });
    } else {
      const doc = editor.prosemirrorState.doc;
      sourceReady.current = loadFromMarkdown(parser, markdown).then(({ source: empty }) => {
        empty.attach(doc);
        if (live) source.current = empty;
      });
    }
    void sourceReady.current.finally(() => (sourceSettled.current = true));
    return () => {
      live = false;
      signal.aborted = true;
      if (timer) clearTimeout(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  // Save what is pending when the editor goes away (tab closed, note switched) or the page is left.
  useLayoutEffect(() => {
    const leave = () => void autosave.flushPending();
    window.addEventListener("pagehide", leave);
    window.addEventListener("beforeunload", leave);
    return () => {
      window.removeEventListener("pagehide", leave);
      window.removeEventListener("beforeunload", leave);
      void autosave.flushPending();
    };
  }, [autosave]);

  // Object URLs of resolved blocks live as long as the editor.
  useEffect(() => {
    const urls = objectUrls.current;
    return () => {
      for (const u of urls.values()) URL.revokeObjectURL(u);
      urls.clear();
    };
  }, []);

  useEffect(() => {
    if (!props.autoFocusBody) return;
    const first = editor.document[0];
    if (first) editor.setTextCursorPosition(first, "start");
    editor.focus();
    latest.current.onBodyAutoFocused?.();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  const onChange = useCallback(() => {
    const doc = editorRef.current.prosemirrorState.doc;
    if (suppressChange.current || doc === seenDoc.current) {
      seenDoc.current = doc;
      return;
    }
    seenDoc.current = doc;
    setInBody(titleInBody(leadingBlocks(editorRef.current), metaRef.current.title));
    changed();
  }, [changed]);

  useImperativeHandle(
    ref,
    () => ({
      flush: () => (changedSinceSave.current || autosave.pending() ? autosave.flush() : Promise.resolve()),
      getMarkdown: () => markdownNow(),
      insertMarkdown: (markdown: string) => {
        insertBlocksAfter(editor, editor.tryParseMarkdownToBlocks(markdown) as EditorBlock[]);
        changed();
      },
    }),
    [autosave, editor, changed, markdownNow],
  );

  // ---- paste ----

  function handlePaste(
    event: ClipboardEvent,
    ed: EditorInstance,
    defaultPasteHandler: (context?: { prioritizeMarkdownOverHTML?: boolean; plainTextAsMarkdown?: boolean }) => boolean | undefined,
  ): boolean | undefined {
    const data = event.clipboardData;
    if (!data) return defaultPasteHandler();
    const plain = data.getData("text/plain") ?? "";
    const markdown = data.getData("text/markdown") ?? "";
    const html = data.getData("text/html") ?? "";
    let files = Array.from(data.files ?? []);
    if (files.length === 0) {
      files = Array.from(data.items ?? [])
        .filter((i) => i.kind === "file")
        .map((i) => i.getAsFile())
        .filter((f): f is File => f != null);
    }
    if (files.length > 0) {
      const hasImage = files.some((f) => f.type.startsWith("image/"));
      if (shouldUploadFiles(hasImage, plain, markdown, html)) {
        const upload = latest.current.onPasteFiles;
        if (!upload) return true;
        event.preventDefault();
        const images = files.filter((f) => f.type.startsWith("image/"));
        const names = pastedImageNames(images, new Date());
        const named = files.map((f) => {
          const i = images.indexOf(f);
          return i >= 0 && names[i] !== f.name ? new File([f], names[i], { type: f.type }) : f;
        });
        const at = ed.getTextCursorPosition().block.id;
        void upload(named).then((saved) => {
          if (!saved || saved.length === 0) return;
          insertBlocksAfter(ed, ed.tryParseMarkdownToBlocks(savedFilesMarkdown(saved)) as EditorBlock[], at);
          changed();
        });
        return true;
      }
    }
    if (ed.getTextCursorPosition().block.type === "codeBlock") return defaultPasteHandler();
    const plan = pasteTextPlan(plain, markdown, html);
    if (plan.kind === "markdown") {
      ed.pasteMarkdown(plan.markdown);
      return true;
    }
    return defaultPasteHandler({ prioritizeMarkdownOverHTML: false, plainTextAsMarkdown: false });
  }

  // ---- drops from the file tree ----

  const onDragOver = (e: React.DragEvent) => {
    if (!e.dataTransfer.types.includes(FILE_DRAG_TYPE)) return;
    e.preventDefault();
    e.stopPropagation();
    e.dataTransfer.dropEffect = "copy";
  };
  const onDrop = (e: React.DragEvent) => {
    const raw = e.dataTransfer.getData(FILE_DRAG_TYPE);
    if (!raw && !e.dataTransfer.types.includes(FILE_DRAG_TYPE)) return;
    e.preventDefault();
    e.stopPropagation();
    let item: { relPath?: unknown; name?: unknown; kind?: unknown };
    try {
      item = JSON.parse(raw);
    } catch {
      return;
    }
    if (typeof item?.relPath !== "string" || item.relPath === "") return;
    const markdown = droppedFileMarkdown(latest.current.relPath ?? "", {
      relPath: item.relPath,
      name: typeof item.name === "string" ? item.name : undefined,
      kind: typeof item.kind === "string" ? item.kind : undefined,
    });
    const target = (e.target as HTMLElement | null)?.closest?.("[data-id]")?.getAttribute("data-id");
    insertBlocksAfter(editor, editor.tryParseMarkdownToBlocks(markdown) as EditorBlock[], target);
    changed();
  };

  // ---- select all ----

  const onKeyDownCapture = (e: React.KeyboardEvent) => {
    if (!(e.ctrlKey || e.metaKey) || e.shiftKey || e.altKey || e.key.toLowerCase() !== "a") return;
    const target = e.target as HTMLElement;
    if (target.closest("input, textarea") || !target.closest(".bn-editor")) return;
    e.preventDefault();
    e.stopPropagation();
    editor._tiptapEditor.commands.selectAll();
  };

  // ---- title ----

  const commitTitle = async () => {
    const next = titleRef.current;
    const committed = committedTitle.current;
    if (next.trim() === "") {
      setTitle(committed);
      metaRef.current = { ...metaRef.current, title: committed };
      return;
    }
    if (next === committed) {
      markDirty(false);
      return;
    }
    autosave.cancel();
    const markdown = await markdownOf();
    const blocks = editor.document;
    const meta = { ...metaRef.current, title: next };
    let answer: boolean | void = undefined;
    try {
      answer = await latest.current.onRenameTitle?.(next, meta, blocks, markdown);
    } catch {
      answer = false;
    }
    if (answer === false) {
      setTitle(committed);
      metaRef.current = { ...metaRef.current, title: committed };
      return;
    }
    committedTitle.current = next;
    metaRef.current = meta;
    markDirty(false);
  };

  const focusBody = () => {
    const first = editor.document[0];
    if (first) editor.setTextCursorPosition(first, "start");
    editor.focus();
  };

  // ---- AI edit ----

  const selectionBlocks = (): EditorBlock[] => {
    const sel = editor.getSelection();
    return sel ? sel.blocks : [editor.getTextCursorPosition().block];
  };
  const canRewrite = () => !!props.onAiRewrite && selectionBlocks().every((b) => REWRITABLE_TYPES.has(b.type));

  const openAi = () => {
    try {
      const blocks = selectionBlocks();
      const sel = window.getSelection();
      const range = sel && sel.rangeCount > 0 ? sel.getRangeAt(0) : null;
      const r = range?.getBoundingClientRect();
      setAiState({
        ids: blocks.map((b) => b.id),
        markdown: editor.blocksToMarkdownLossy(blocks),
        selection: editor.getSelectedText(),
        rect: r ? { left: r.left, top: r.top, bottom: r.bottom } : null,
        busy: false,
        error: "",
      });
    } catch (e) {
      setAiState({ ids: [], markdown: "", selection: "", rect: null, busy: false, error: e instanceof Error && e.message ? e.message : t("editor.ai.errorReadSelection") });
    }
  };

  const submitAi = async (instruction: string) => {
    const state = aiState;
    const rewrite = latest.current.onAiRewrite;
    if (!state || !rewrite || state.ids.length === 0) return;
    setAiState({ ...state, busy: true, error: "" });
    try {
      const selection = state.selection.trim() !== "" ? state.selection : undefined;
      const answer = await rewrite({ markdown: state.markdown, instruction, ...(selection ? { selection } : {}) });
      const blocks = editor.tryParseMarkdownToBlocks(answer) as EditorBlock[];
      if (blocks.length === 0) {
        setAiState({ ...state, busy: false, error: t("editor.ai.errorParseResponse") });
        return;
      }
      editor.replaceBlocks(state.ids, blocks);
      changed();
      setAiState(null);
    } catch (e) {
      setAiState({ ...state, busy: false, error: e instanceof Error && e.message ? e.message : typeof e === "string" && e ? e : t("editor.ai.errorFailed") });
    }
  };

  const slashItems = useCallback(
    async (query: string) => {
      const callout: DefaultReactSuggestionItem = {
        title: t("editor.callout.slash.title"),
        subtext: t("editor.callout.slash.sub"),
        group: t("editor.callout.slash.group"),
        aliases: ["callout", "aside", "콜아웃", "노트", "경고", "note", "info", "tip", "warning"],
        icon: <span aria-hidden="true">📝</span>,
        onItemClick: () => {
          const block = editor.getTextCursorPosition().block;
          const partial = { type: "callout", props: { variant: "note", emoji: "" } } as const;
          if (isEmptyParagraph(block)) {
            editor.updateBlock(block, partial);
            editor.setTextCursorPosition(block, "end");
          } else {
            const [inserted] = editor.insertBlocks([partial], block, "after");
            if (inserted) editor.setTextCursorPosition(inserted, "end");
          }
        },
      };
      const defaults = getDefaultReactSlashMenuItems(editor);
      const basic = defaults.findLastIndex((i) => i.group === "Basic blocks");
      const items = [...defaults];
      items.splice(basic >= 0 ? basic + 1 : items.length, 0, callout);
      return filterSuggestionItems(items, query);
    },
    [editor, t],
  );

  const rootClass = `orv-editor${inBody ? " orv-editor--title-in-body" : ""}`;
  return (
    <div ref={rootRef} className={rootClass} onKeyDownCapture={onKeyDownCapture} onDragOverCapture={onDragOver} onDropCapture={onDrop}>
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
        <input
          className="orv-editor__title"
          value={title}
          placeholder={t("editor.title.placeholder")}
          aria-label={t("editor.title.aria")}
          onChange={(e) => {
            setTitle(e.target.value);
            metaRef.current = { ...metaRef.current, title: e.target.value };
            markDirty(true);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              latest.current.onTitleEnter?.();
              focusBody();
            } else if (e.key === "Escape") {
              e.preventDefault();
              setTitle(committedTitle.current);
              metaRef.current = { ...metaRef.current, title: committedTitle.current };
              e.currentTarget.blur();
            }
          }}
          onBlur={() => void commitTitle()}
        />
      )}
      <BlockNoteView editor={editor} editable={ready} onChange={onChange} slashMenu={false} formattingToolbar={false} className="orv-editor__body">
        <SuggestionMenuController triggerCharacter="/" getItems={slashItems} />
        <FormattingToolbarController
          formattingToolbar={() => (
            <FormattingToolbar>
              {...getFormattingToolbarItems()}
              {canRewrite() && <AiToolbarButton key="orvAi" onOpen={openAi} />}
            </FormattingToolbar>
          )}
        />
      </BlockNoteView>
      {aiState && (
        <AiEditBox
          rect={aiState.rect}
          selectedText={aiState.selection}
          busy={aiState.busy}
          error={aiState.error}
          onSubmit={(instruction) => void submitAi(instruction)}
          onClose={() => {
            if (!aiState.busy) setAiState(null);
          }}
        />
      )}
    </div>
  );
});

export default Editor;
