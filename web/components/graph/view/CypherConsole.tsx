"use client";
// The developer's Cypher console: a text run on the workspace's database with Ctrl + Enter or
// the button, and its answer as a table.
import { errorText } from "@/lib/client";
import { cellText, useCypher } from "@/lib/graph";

export interface CypherConsoleProps {
  root: string;
  connected: boolean;
  text: string;
  setText(text: string): void;
}

export function CypherConsole({ root, connected, text, setText }: CypherConsoleProps) {
  const cypher = useCypher(root);
  const run = () => {
    const q = text.trim();
    if (connected && q !== "" && !cypher.isPending) cypher.mutate(q);
  };
  const result = cypher.data;
  return (
    <section id="orv-graph-cypher-console" className="orv-graph__console" aria-label="LadybugDB Cypher 콘솔">
      <div className="orv-graph__console-head">
        <strong>LadybugDB Cypher</strong>
        <span className="orv-graph__hint">Ctrl + Enter로 실행</span>
      </div>
      <textarea
        value={text}
        spellCheck={false}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
            e.preventDefault();
            run();
          }
        }}
      />
      <button type="button" disabled={!connected || cypher.isPending || text.trim() === ""} onClick={run}>
        {cypher.isPending ? "실행 중…" : "실행"}
      </button>
      <div className="orv-graph__result">
        {cypher.isPending ? (
          <p>쿼리를 실행하고 있습니다…</p>
        ) : cypher.error ? (
          <pre className="orv-graph__error">{errorText(cypher.error)}</pre>
        ) : result ? (
          result.columns.length === 0 ? (
            <p>쿼리가 완료되었습니다.</p>
          ) : (
            <>
              <p className="orv-graph__rows">{`${result.rows.length.toLocaleString()}개 행`}</p>
              <table>
                <thead>
                  <tr>
                    {result.columns.map((c, i) => (
                      <th key={i}>{c}</th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {result.rows.map((row, r) => (
                    <tr key={r}>
                      {result.columns.map((_c, i) => (
                        <td key={i}>{cellText(row[i])}</td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            </>
          )
        ) : (
          <p>Cypher를 입력하고 실행하면 결과가 여기에 표시됩니다.</p>
        )}
      </div>
    </section>
  );
}
