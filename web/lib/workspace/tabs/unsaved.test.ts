import { beforeEach, describe, expect, it, vi } from "vitest";

import { confirmCloseTabs, forgetUnsavedNote, keepUnsavedNote, setUnsavedMark, unsavedNoteOf, unsavedStateOf } from "./unsaved";

const plan = { root: "/w", relPath: "Projects/Plan.md" };
const other = { root: "/w", relPath: "Other.md" };
const owner = {};

beforeEach(() => {
  setUnsavedMark(plan, owner, null);
  setUnsavedMark(other, owner, null);
  forgetUnsavedNote(plan);
  forgetUnsavedNote(other);
});

describe("unsaved notes", () => {
  it("keep the typed text in the page's storage until it is forgotten", () => {
    expect(unsavedNoteOf(plan)).toBeNull();
    expect(keepUnsavedNote(plan, { markdown: "typed\n", base: "old\n", at: 5 })).toBe(true);
    expect(unsavedNoteOf(plan)).toEqual({ markdown: "typed\n", base: "old\n", at: 5 });
    expect(unsavedStateOf(plan)).toBe("kept");
    expect(unsavedNoteOf(other)).toBeNull();
    forgetUnsavedNote(plan);
    expect(unsavedNoteOf(plan)).toBeNull();
    expect(unsavedStateOf(plan)).toBeNull();
  });

  it("a full storage answers false and keeps nothing", () => {
    const set = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    try {
      expect(keepUnsavedNote(plan, { markdown: "x", base: "", at: 0 })).toBe(false);
    } finally {
      set.mockRestore();
    }
    expect(unsavedStateOf(plan)).toBeNull();
  });

  it("the strongest mark of the panes shows: a failed save over held typing over kept text over a waiting save", () => {
    const a = {};
    const b = {};
    setUnsavedMark(plan, a, "pending");
    expect(unsavedStateOf(plan)).toBe("pending");
    keepUnsavedNote(plan, { markdown: "x", base: "", at: 0 });
    expect(unsavedStateOf(plan)).toBe("kept");
    setUnsavedMark(plan, b, "held");
    expect(unsavedStateOf(plan)).toBe("held");
    setUnsavedMark(plan, a, "failed");
    expect(unsavedStateOf(plan)).toBe("failed");
    setUnsavedMark(plan, a, null);
    setUnsavedMark(plan, b, null);
    expect(unsavedStateOf(plan)).toBe("kept");
  });

  it("closing asks only for changes no save took, once for several, in the UI language's words", () => {
    const ask = vi.fn((_question: string) => false);
    setUnsavedMark(plan, owner, "pending");
    expect(confirmCloseTabs([plan, other], ask)).toBe(true); // only waiting for its save: saved as the editor goes
    expect(ask).not.toHaveBeenCalled();

    setUnsavedMark(plan, owner, "failed");
    expect(confirmCloseTabs([plan, other], ask)).toBe(false);
    expect(ask).toHaveBeenLastCalledWith(
      "'Plan' has changes that are not saved yet. Close it anyway? They are kept and come back when you open the note again.",
    );
    keepUnsavedNote(other, { markdown: "x", base: "", at: 0 });
    ask.mockReturnValue(true);
    expect(confirmCloseTabs([plan, { ...other, name: "Other" }], ask)).toBe(true);
    expect(ask).toHaveBeenCalledTimes(2);
    expect(ask.mock.lastCall![0]).toMatch(/^2 notes have changes that are not saved yet\./);
  });
});
