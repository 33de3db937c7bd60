"use client";
// One worksheet's shown cells with a row-number column. The rows are built and added in slices, a
// slice after each paint, so the first rows show at once however large the sheet is. Each slice is a
// table of its own with the sheet's column widths and a fixed layout, so the slices line up as one
// table; a slice added lays out alone, and slices out of view are not laid out or painted. A sheet of
// which only the first rows are read yet shows those and is marked busy until the whole sheet comes.
import { memo, useEffect, useMemo, useState } from "react";

import { rowGroups, type SheetCell, type SheetView } from "@/lib/viewers";

/** Rows in the first paint (more than a screen holds), then rows added per later paint. */
export const FIRST_ROWS = 100;
export const MORE_ROWS = 500;
/** About how tall a row is, for the room kept for a slice out of view. */
const ROW_HEIGHT = 20;

const SheetRow = memo(function SheetRow({ n, cells }: { n: number; cells: SheetCell[] }) {
  return (
    <tr>
      <th className="orv-fv__rownum" scope="row">
        {n}
      </th>
      {cells.map((c) => (
        <td key={c.col} colSpan={c.colSpan} rowSpan={c.rowSpan} style={c.style}>
          {c.text}
        </td>
      ))}
    </tr>
  );
});

interface Layout {
  widths: number[];
  numberWidth: number;
  width: number;
}

const RowGroup = memo(
  function RowGroup({ from, rows, layout }: { from: number; rows: SheetCell[][]; layout: Layout }) {
    const later = from > 0;
    const table = (
      <table className={`orv-fv__table orv-fv__table--xlsx${later ? " orv-fv__table--more" : ""}`} style={{ width: layout.width }}>
        <colgroup>
          <col style={{ width: layout.numberWidth }} />
          {layout.widths.map((w, i) => (
            <col key={i} style={{ width: w }} />
          ))}
        </colgroup>
        <tbody>
          {rows.map((cells, i) => (
            <SheetRow key={i} n={from + i + 1} cells={cells} />
          ))}
        </tbody>
      </table>
    );
    if (!later) return table;
    // (a table itself can't be contained: the slice's box around it is)
    return (
      <div
        className="orv-fv__slice"
        style={{ width: layout.width, containIntrinsicSize: `auto ${layout.width}px auto ${rows.length * ROW_HEIGHT}px` }}
      >
        {table}
      </div>
    );
  },
  (a, b) => a.from === b.from && a.rows.length === b.rows.length && a.layout === b.layout,
);

/** How many rows of `total` are out: `FIRST_ROWS` at once, then `MORE_ROWS` after each paint. */
function useGrowingCount(total: number): number {
  const [count, setCount] = useState(() => Math.min(FIRST_ROWS, total));
  useEffect(() => {
    if (count >= total) return;
    let timer = 0;
    const frame = requestAnimationFrame(() => {
      timer = window.setTimeout(() => setCount((c) => Math.min(c + MORE_ROWS, total)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [count, total]);
  return Math.min(count, total);
}

export function SheetTable({ sheet }: { sheet: SheetView }) {
  const count = useGrowingCount(sheet.shownRows);
  const rows = useMemo(() => sheet.rowsAt(0, count), [sheet, count]);
  const groups = useMemo(() => rowGroups(rows, MORE_ROWS), [rows]);
  const layout = useMemo(() => {
    const numberWidth = String(sheet.shownRows).length * 7 + 16;
    return { widths: sheet.widths, numberWidth, width: sheet.widths.reduce((sum, w) => sum + w, numberWidth) };
  }, [sheet]);
  return (
    <div className="orv-fv__sheetrows" aria-rowcount={sheet.shownRows} aria-busy={sheet.partial || undefined} data-rows-out={count}>
      {groups.map(([from, to]) => (
        <RowGroup key={from} from={from} rows={rows.slice(from, to)} layout={layout} />
      ))}
    </div>
  );
}
