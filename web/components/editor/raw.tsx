"use client";
// The raw block: a construct the editor cannot show as blocks without losing something (HTML,
// comments, reference and footnote definitions, tables with merged cells, component tags) kept as
// its Markdown source, shown as such and editable as text. It is written back exactly as it reads.
import { createReactBlockSpec } from "@blocknote/react";
import { useState } from "react";

/** The block's texts; the editor sets them from the dictionary. */
export const rawText = { label: "Markdown source", edit: "Edit source", done: "Done" };

export const createRaw = createReactBlockSpec(
  {
    type: "raw",
    propSchema: { source: { default: "" } },
    content: "none",
  },
  {
    render: function RawView({ block, editor }) {
      const [editing, setEditing] = useState(false);
      const source = block.props.source;
      return (
        <div className="orv-raw" data-raw="">
          <div className="orv-raw__head" contentEditable={false}>
            <span className="orv-raw__label">{rawText.label}</span>
            <button
              type="button"
              className="orv-raw__edit"
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => setEditing((v) => !v)}
              disabled={!editor.isEditable}
            >
              {editing ? rawText.done : rawText.edit}
            </button>
          </div>
          {editing ? (
            <textarea
              className="orv-raw__input"
              value={source}
              autoFocus
              spellCheck={false}
              rows={Math.min(30, source.split("\n").length + 1)}
              onChange={(e) => editor.updateBlock(block, { props: { source: e.target.value } })}
              onBlur={() => setEditing(false)}
              onKeyDown={(e) => {
                if (e.key === "Escape") setEditing(false);
              }}
            />
          ) : (
            <pre className="orv-raw__source">{source}</pre>
          )}
        </div>
      );
    },
    toExternalHTML: ({ block }) => <pre>{block.props.source}</pre>,
  },
);
