"use client";
// A note pane with the editor: loads the note (or its pending draft), saves it 700 ms after the
// last change, renames it from the title field, resolves image and file blocks, answers what its
// links lead to and saves pasted files beside the note. A save that fails keeps the change: the
// back end's text shows in a banner with "Retry", the tab is marked, and the typing is kept in the
// page's storage until a save of it succeeds, restored (with a notice) when the note next opens.
// Loaded lazily with the first note that opens.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from "react";

import { SecretBar, UnlockView } from "@/components/secret";
import { useI18n } from "@/lib/i18n";
import { referenceKey } from "@/lib/paths";
import { getUnlockEntry, isSecretMeta, saveUnlockedNote, useUnlockEntry } from "@/lib/secret";
import {
  bytesToBase64,
  commitDraft,
  fetchFileData,
  fileSrcCandidates,
  forgetUnsavedNote,
  getDraft,
  invalidateNote,
  keepUnsavedNote,
  openDocument,
  recordRecent,
  renameNoteByTitle,
  resolvedInside,
  saveNote,
  setDraft,
  setUnsavedMark,
  showNotice,
  stemOf,
  unsavedNoteOf,
  useLinkIndex,
  useNote,
  useOpenNoteEditor,
  useOpenNoteReload,
  useWorkspaceStore,
  workspaceKeys,
  workspaceQueries,
  writeFile,
  type DocRef,
  type FileEntry,
  type NoteDocument,
  type NoteMeta,
} from "@/lib/workspace";

import { attachmentPath, pastedKind } from "../../lib/editor/attachments";
import { saveErrorText } from "../../lib/editor/autosave";
import { noteFileLink } from "../../lib/editor/links";
import { Backlinks } from "./Backlinks";
import { useNoteLinks } from "./hooks/useNoteLinks";
import { Editor, type EditorHandle, type EditorMeta } from "./Editor";

interface Session {
  key: string;
  /** The path the editor saves to; null while the note is still a draft. */
  path: string | null;
  initialBlocks: unknown[] | null;
  initialMarkdown: string;
  meta: EditorMeta;
  /** The title the note's front matter gives, kept while the title shown (the file name) is unchanged. */
  storedTitle?: string;
  /** The front matter as it stands in the file, when the codec would not write it so itself. */
  header?: string | null;
  /** An unlocked secret note: its saves are sealed in its envelope. */
  secret?: boolean;
  /**
   * Typing kept from an earlier editor that no save took: "save" when it was typed over what the
   * file still holds (it is saved as a change), "held" when the file changed since (the
   * changed-on-disk banner tells).
   */
  restored?: "save" | "held";
}

function nowIso(): string {
  return new Date().toISOString();
}

/** The editor over one note of the workspace, wired to the workspace data. */
export function NoteEditorPane({ docRef, name }: { docRef: DocRef; name: string }) {
  const { t } = useI18n();
  const queryClient = useQueryClient();
  const store = useWorkspaceStore();
  const mainRoot = store.mainRoot ?? docRef.root;
  const draft = getDraft(docRef);
  // A draft keeps one editor while it gets its file.
  const draftSession = useRef<Session | null>(null);
  if (draft && !draftSession.current) {
    draftSession.current = {
      key: `draft\u0000${referenceKey(docRef.root, docRef.relPath)}\u0000${Date.now()}`,
      path: null,
      initialBlocks: draft.blocks,
      initialMarkdown: draft.markdown,
      meta: { id: "", title: draft.meta.title || name, created: "", updated: "" },
    };
  }
  const fromDraft = draftSession.current;
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  // Once the draft has its file, the same editor goes on with it; a rename moves the tab, and the
  // editor's saves follow it to the new path.
  if (fromDraft?.path && fromDraft.path !== docRef.relPath) fromDraft.path = docRef.relPath;
  const note = useNote(fromDraft ? "" : docRef.root, fromDraft ? "" : docRef.relPath);
  const loadedAt = note.dataUpdatedAt;
  const editorRef = useRef<EditorHandle | null>(null);
  const lastBody = useRef<string>("");
  // Unsaved changes, as the editor reports them; with them, an outside change to the note shows
  // the changed-on-disk banner instead of reloading over the typing.
  const dirty = useRef(false);
  const [unsaved, setUnsaved] = useState(false);
  const [changedOnDisk, setChangedOnDisk] = useState(false);
  // The rejection of the last save while its change is still unsaved.
  const [saveError, setSaveError] = useState<unknown>(null);
  // The body a save is writing: its own echo from the folder watch is no outside change.
  const writing = useRef<string | null>(null);
  const markOwner = useRef({});
  const [propsHost, setPropsHost] = useState<HTMLDivElement | null>(null);
  const linkIndex = useLinkIndex(docRef.root).data;
  // An unlocked secret note edits its plaintext, held in memory; its editor starts over with each unlock.
  const unlocked = useUnlockEntry(fromDraft ? "" : docRef.root, docRef.relPath);

  const session: Session | null = useMemo(() => {
    if (fromDraft) return fromDraft;
    if (unlocked) {
      return {
        key: `secret\u0000${referenceKey(docRef.root, docRef.relPath)}\u0000${unlocked.nonce}`,
        path: docRef.relPath,
        initialBlocks: unlocked.payload.blocks.length > 0 ? unlocked.payload.blocks : null,
        initialMarkdown: unlocked.payload.markdownBody,
        meta: { ...unlocked.meta, title: stemOf(docRef.relPath) },
        storedTitle: unlocked.meta.title,
        secret: true,
      };
    }
    const doc: NoteDocument | undefined = note.data;
    if (!doc || isSecretMeta(doc.meta)) return null;
    lastBody.current = doc.markdownBody;
    // typing that no save took, kept by an earlier editor of this note (a closed tab, a crashed window)
    const kept = unsavedNoteOf(docRef);
    const restored = kept && kept.markdown !== doc.markdownBody ? (kept.base === doc.markdownBody ? "save" : "held") : undefined;
    return {
      key: `${referenceKey(docRef.root, docRef.relPath)}\u0000${loadedAt}`,
      path: docRef.relPath,
      initialBlocks: restored ? null : doc.blocks,
      initialMarkdown: restored ? kept!.markdown : doc.markdownBody,
      meta: { ...doc.meta, title: stemOf(docRef.relPath) },
      storedTitle: doc.meta.title,
      header: doc.header ?? null,
      restored,
    };
    // The editor is made again only when the note data was loaded again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fromDraft, loadedAt, docRef.root, docRef.relPath, note.data ? isSecretMeta(note.data.meta) : false, unlocked?.nonce]);
  // what is on disk of a secret note is its envelope: neither reloads nor link rewrites apply
  const watched = session?.secret ? "" : (session?.path ?? "");
  // kept typing is stored for notes on disk only, never for a secret note's plaintext
  const keepsTyping = !!session?.path && !session.secret;

  useEffect(() => {
    if (!session || session.secret || !session.path) return;
    const ref = { root: docRef.root, relPath: session.path };
    if (!session.restored) {
      // kept text that the file already holds (its save landed as the window went away)
      if (unsavedNoteOf(ref)?.markdown === lastBody.current) forgetUnsavedNote(ref);
      return;
    }
    showNotice(t("editor.restored", { name: stemOf(session.path) }));
    if (session.restored === "held") {
      dirty.current = true;
      setUnsaved(true);
      setChangedOnDisk(true);
    }
    // once per editor
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [session?.key]);

  // The tab's unsaved mark: a change waiting for its save, a failed save, or typing held back.
  useEffect(() => {
    const ref = { root: docRef.root, relPath: docRef.relPath };
    const owner = markOwner.current;
    setUnsavedMark(ref, owner, saveError != null ? "failed" : unsaved && changedOnDisk ? "held" : unsaved ? "pending" : null);
  }, [docRef.root, docRef.relPath, unsaved, changedOnDisk, saveError]);
  useEffect(() => {
    const owner = markOwner.current;
    return () => setUnsavedMark({ root: docRef.root, relPath: docRef.relPath }, owner, null);
  }, [docRef.root, docRef.relPath]);

  useOpenNoteReload(
    fromDraft && !fromDraft.path ? "" : docRef.root,
    watched,
    () => lastBody.current,
    (body) => {
      // the echo of a save under way
      if (body === writing.current) return;
      // A note born from a draft in this pane is read from disk from now on.
      if (draftSession.current) {
        draftSession.current = null;
        rerender();
      }
      if (dirty.current) {
        // What is pending was typed over the older text: it is not written over the newer one
        // unless the user goes on typing (a choice to keep their version); Reload drops it.
        editorRef.current?.holdPending();
        setChangedOnDisk(true);
        return;
      }
      void invalidateNote(queryClient, docRef.root, docRef.relPath);
    },
  );

  // Link maintenance saves what is typed before it rewrites notes, and this note's rewritten text
  // loads here unless something was typed since (then the changed-on-disk banner tells).
  useOpenNoteEditor(docRef.root, watched, {
    flush: () => editorRef.current?.flush() ?? Promise.resolve(),
    rewritten: () => {
      if (dirty.current) {
        // what was typed since is held back, not dropped: the changed-on-disk banner tells
        editorRef.current?.holdPending();
        setChangedOnDisk(true);
      } else if (draftSession.current) {
        editorRef.current?.discardPending();
        // a note born from a draft here reads the cache from now on
        draftSession.current = null;
        rerender();
      }
      return !dirty.current;
    },
  });

  const reload = () => {
    editorRef.current?.discardPending();
    dirty.current = false;
    setUnsaved(false);
    setSaveError(null);
    if (session?.path && !session.secret) forgetUnsavedNote({ root: docRef.root, relPath: session.path });
    setChangedOnDisk(false);
    void invalidateNote(queryClient, docRef.root, docRef.relPath);
  };
  const onDirtyChange = useCallback(
    (d: boolean) => {
      // the first unsaved change after a save puts the note at the front of the recents
      if (d && !dirty.current && session?.path) recordRecent(mainRoot, { root: docRef.root, relPath: session.path }, name || undefined);
      dirty.current = d;
      setUnsaved(d);
    },
    [mainRoot, docRef.root, session?.path, name],
  );
  const onSaveError = useCallback((error: unknown) => setSaveError(error ?? null), []);
  const keepUnsaved = useCallback(
    (markdown: string) => {
      const path = session?.path;
      if (!path || session.secret) return;
      keepUnsavedNote({ root: docRef.root, relPath: path }, { markdown, base: lastBody.current, at: Date.now() });
    },
    [docRef.root, session],
  );

  const savePath = () => session?.path ?? fromDraft?.path ?? null;

  const onSave = useCallback(
    async (meta: EditorMeta, blocks: unknown[], markdown: string) => {
      const root = docRef.root;
      const path = savePath();
      if (path == null) {
        // A draft is created on disk at its first save with a body.
        const ref = { root, relPath: docRef.relPath };
        const current = getDraft(ref);
        if (current && markdown.trim() === "") {
          setDraft(ref, { ...current, meta: { ...current.meta, title: meta.title }, markdown, blocks });
          return;
        }
        if (current) setDraft(ref, { ...current, meta: { ...current.meta, title: meta.title } });
        const created = await commitDraft(queryClient, ref, markdown, blocks);
        if (created && fromDraft) {
          fromDraft.path = created;
          const doc = queryClient.getQueryData<NoteDocument>(workspaceKeys.note(root, created));
          if (doc) fromDraft.meta = { ...doc.meta, title: meta.title };
          lastBody.current = markdown;
        }
        return;
      }
      // A note created from a draft keeps the identity its creation gave it.
      const base = fromDraft?.meta;
      // The title field shows the file name; the front matter's own title stays until it is renamed.
      const title = session?.storedTitle != null && meta.title === session.meta.title ? session.storedTitle : meta.title;
      const stored: NoteMeta = {
        ...meta,
        title,
        ...(base && base.id ? { id: base.id, created: base.created } : {}),
        updated: nowIso(),
      } as NoteMeta;
      if (!stored.extra) delete stored.extra;
      // a note converted while its editor was open: what it still saves is sealed too, never plain
      if (session?.secret || getUnlockEntry(root, path)) {
        await saveUnlockedNote(queryClient, root, path, { meta: stored, markdownBody: markdown, blocks });
        lastBody.current = markdown;
        return;
      }
      writing.current = markdown;
      try {
        await saveNote(queryClient, root, { relPath: path, meta: stored, markdownBody: markdown, blocks, header: session?.header ?? null });
      } finally {
        writing.current = null;
      }
      lastBody.current = markdown;
      // the user's version is on disk now: nothing of it needs keeping
      forgetUnsavedNote({ root, relPath: path });
      setChangedOnDisk(false);
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [queryClient, docRef.root, docRef.relPath, session],
  );

  const onRenameTitle = useCallback(
    async (title: string, meta: EditorMeta, blocks: unknown[], markdown: string) => {
      const path = savePath();
      if (path == null) {
        // A draft has no file to rename yet: the title is kept and names the file at its first save.
        const ref = { root: docRef.root, relPath: docRef.relPath };
        const current = getDraft(ref);
        if (!current) return false;
        setDraft(ref, { ...current, meta: { ...current.meta, title } });
        return true;
      }
      const list = await queryClient.fetchQuery({ ...workspaceQueries.noteList(docRef.root) }).catch(() => []);
      const result = await renameNoteByTitle(
        queryClient,
        mainRoot,
        { root: docRef.root, relPath: path },
        title,
        list.map((e) => e.relPath),
        () => onSave(meta, blocks, markdown),
      );
      return result !== "taken";
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [queryClient, mainRoot, docRef.root, onSave],
  );

  const resolveFileSrc = useCallback(
    async (noteRelPath: string, url: string) => {
      // a name that climbs out of the workspace reads nothing
      for (const candidate of fileSrcCandidates(noteRelPath, url, docRef.root).map(resolvedInside)) {
        if (candidate == null) continue;
        try {
          const data = await fetchFileData(queryClient, docRef.root, candidate);
          return { base64: data.base64, mime: data.mime };
        } catch {
          // try the next form
        }
      }
      return null;
    },
    [queryClient, docRef.root],
  );

  const onPasteFiles = useCallback(
    async (files: File[]) => {
      const path = savePath();
      if (path == null) return null;
      const root = docRef.root;
      try {
        const listed = await queryClient.fetchQuery({ ...workspaceQueries.fileList(root) }).catch(() => [] as FileEntry[]);
        const taken = listed.map((f) => f.relPath);
        const saved = [];
        for (const file of files) {
          const target = attachmentPath(path, file.name, taken);
          taken.push(target);
          const bytes = new Uint8Array(await file.arrayBuffer());
          await writeFile(queryClient, root, { relPath: target, base64: bytesToBase64(bytes) });
          saved.push({ url: noteFileLink(path, target), name: target.slice(target.lastIndexOf("/") + 1), kind: pastedKind(target) });
        }
        return saved;
      } catch {
        showNotice(t("editor.paste.saveFailed"));
        return null;
      }
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [queryClient, docRef.root, session, t],
  );

  const links = useNoteLinks(mainRoot, docRef.root, session?.path ?? docRef.relPath);

  if (!session) {
    if (note.isPending) return <div className="orv-doc__loading">{t("common.loading")}</div>;
    if (note.data && isSecretMeta(note.data.meta)) return <UnlockView docRef={docRef} name={stemOf(docRef.relPath)} />;
    return (
      <article className="orv-doc orv-doc--note">
        <h1 className="orv-doc__title">{name}</h1>
        <p className="orv-doc__error">{note.error instanceof Error ? note.error.message : ""}</p>
      </article>
    );
  }

  const secret = isSecretMeta(session.meta as NoteMeta);
  return (
    <article className="orv-doc orv-doc--note orv-doc--editor">
      {saveError != null && (
        <div className="orv-main__banner orv-main__banner--error" role="alert">
          <span>{t("editor.saveFailed", { error: saveErrorText(saveError) })}</span>
          <button type="button" className="orv-main__banner-retry" onClick={() => void editorRef.current?.retry()}>
            {t("common.retry")}
          </button>
        </div>
      )}
      {changedOnDisk && (
        <div className="orv-main__banner" role="alert">
          <span>{t("editor.changedOnDisk")}</span>
          <button type="button" className="orv-main__banner-reload" onClick={reload}>
            {t("editor.changedOnDisk.reload")}
          </button>
        </div>
      )}
      {session.secret && <SecretBar docRef={docRef} flush={() => editorRef.current?.flush() ?? Promise.resolve()} />}
      <div ref={setPropsHost} className="orv-doc__props" />
      <Editor
        key={session.key}
        ref={editorRef}
        meta={session.meta}
        initialBlocks={session.initialBlocks}
        initialMarkdown={session.initialMarkdown}
        relPath={session.path ?? docRef.relPath}
        onSave={onSave}
        onDirtyChange={onDirtyChange}
        onSaveError={onSaveError}
        keepUnsaved={keepsTyping ? keepUnsaved : undefined}
        startChanged={session.restored === "save"}
        onRenameTitle={onRenameTitle}
        resolveFileSrc={resolveFileSrc}
        onPasteFiles={secret ? undefined : onPasteFiles}
        propertiesHost={propsHost}
        {...links}
      />
      <Backlinks index={linkIndex} activeRelPath={session.path} onOpen={(relPath) => openDocument({ root: docRef.root, relPath })} />
    </article>
  );
}

export default NoteEditorPane;
