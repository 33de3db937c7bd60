"use client";
// The shared code editor (code and text files, HTML source): CodeMirror with the basic set-up,
// two-blank indents and Tab indenting, in the light theme. It saves the whole text a pause after
// the last change and tells the host meanwhile that it holds unsaved changes.
//
// The host hands the file's text back after every save it made, and that refresh can arrive while
// the user is already typing again. So an outside `value` replaces the text only when it is news:
// not the text this editor last saved or last received, and never over unsaved changes.
import { indentWithTab } from "@codemirror/commands";
import { indentUnit } from "@codemirror/language";
import { Annotation, Compartment, EditorState, type Extension } from "@codemirror/state";
import { EditorView, keymap } from "@codemirror/view";
import { basicSetup } from "codemirror";
import { useEffect, useRef } from "react";

import { loadLanguageSupport } from "./languageSupport";
import { codeEditorTheme } from "./theme";

/** Marks a transaction that put the host's text into the editor (it is not saved back). */
export const outsideUpdate = Annotation.define<boolean>();

export interface CodeEditorProps {
  value: string;
  /** Language support, or an editor language name ("typescript", "python", "html", …) to load it by. */
  language?: Extension | string | null;
  onSave: (text: string) => Promise<void> | void;
  onDirtyChange?: (dirty: boolean) => void;
  /** The pause after the last change before the text is saved. */
  debounceMs?: number;
  readOnly?: boolean;
  className?: string;
}

interface SaveState {
  /** The text last saved, or last received from the host. */
  known: string;
  /** Changes not yet handed to `onSave` (or whose save failed). */
  dirty: boolean;
  timer: ReturnType<typeof setTimeout> | null;
}

export function CodeEditor({ value, language, onSave, onDirtyChange, debounceMs = 800, readOnly = false, className }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const compartments = useRef({ language: new Compartment(), readOnly: new Compartment() }).current;
  const sync = useRef<SaveState>({ known: value, dirty: false, timer: null });
  const props = useRef({ onSave, onDirtyChange, debounceMs });
  useEffect(() => {
    props.current = { onSave, onDirtyChange, debounceMs };
  });

  const setDirty = (dirty: boolean) => {
    if (sync.current.dirty === dirty) return;
    sync.current.dirty = dirty;
    props.current.onDirtyChange?.(dirty);
  };
  const cancelTimer = () => {
    if (sync.current.timer != null) clearTimeout(sync.current.timer);
    sync.current.timer = null;
  };
  const save = (text: string) => {
    cancelTimer();
    sync.current.known = text;
    setDirty(false);
    let pending: Promise<void> | void;
    try {
      pending = props.current.onSave(text);
    } catch (e) {
      pending = Promise.reject(e);
    }
    // A failed save leaves the text unsaved, so that no outside text replaces it.
    Promise.resolve(pending).catch(() => {
      if (view.current?.state.doc.toString() === text) setDirty(true);
    });
  };
  const userChanged = () => {
    setDirty(true);
    cancelTimer();
    sync.current.timer = setTimeout(() => {
      sync.current.timer = null;
      if (view.current) save(view.current.state.doc.toString());
    }, props.current.debounceMs);
  };

  useEffect(() => {
    const editor = new EditorView({
      parent: host.current!,
      state: EditorState.create({
        doc: sync.current.known,
        extensions: [
          basicSetup,
          keymap.of([indentWithTab]),
          EditorState.tabSize.of(2),
          indentUnit.of("  "),
          codeEditorTheme,
          compartments.language.of([]),
          compartments.readOnly.of(readOnlyExtension(readOnly)),
          EditorView.updateListener.of((update) => {
            if (update.transactions.some((tr) => tr.docChanged && !tr.annotation(outsideUpdate))) userChanged();
          }),
        ],
      }),
    });
    view.current = editor;
    return () => {
      // Closing the editor keeps what was typed within the pause.
      if (sync.current.dirty) save(editor.state.doc.toString());
      cancelTimer();
      editor.destroy();
      view.current = null;
    };
    // The view lives as long as the component; later props reach it through the effects below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    const editor = view.current;
    if (!editor || value === sync.current.known || sync.current.dirty) return;
    sync.current.known = value;
    cancelTimer();
    if (editor.state.doc.toString() !== value) {
      editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: value }, annotations: outsideUpdate.of(true) });
    }
    setDirty(false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [value]);

  useEffect(() => {
    let live = true;
    const apply = (ext: Extension | null) => {
      if (live) view.current?.dispatch({ effects: compartments.language.reconfigure(ext ?? []) });
    };
    if (typeof language === "string") void loadLanguageSupport(language).then(apply);
    else apply(language ?? null);
    return () => {
      live = false;
    };
  }, [language, compartments]);

  useEffect(() => {
    view.current?.dispatch({ effects: compartments.readOnly.reconfigure(readOnlyExtension(readOnly)) });
  }, [readOnly, compartments]);

  return <div ref={host} className={className ? `orv-code-editor ${className}` : "orv-code-editor"} />;
}

function readOnlyExtension(readOnly: boolean): Extension {
  return readOnly ? [EditorState.readOnly.of(true), EditorView.editable.of(false)] : [];
}

export default CodeEditor;
