"use client";
// A type's instances (200): title, primary key and three more properties; a row opens, by click,
// Enter or Space, a detail row with every property.
import { Fragment, useState } from "react";

import { instanceColumns, objectRow, useOntologyObjects, valueText, type ObjectType } from "@/lib/graph";
import { useI18n } from "@/lib/i18n";

export function InstancesTable({ root, type }: { root: string; type: ObjectType }) {
  const { t } = useI18n();
  const objects = useOntologyObjects(root, type.apiName);
  const [open, setOpen] = useState<string | null>(null);
  const columns = instanceColumns(type);
  const rows = (objects.data ?? []).map(objectRow);
  const toggle = (id: string) => setOpen((o) => (o === id ? null : id));
  return (
    <section className="orv-oexp__instances">
      <h4>{t("graph.oexp.instances")}</h4>
      {objects.isPending ? (
        <p className="orv-oexp__none">{t("common.loading")}</p>
      ) : rows.length === 0 ? (
        <p className="orv-oexp__none">{t("graph.oexp.noInstances")}</p>
      ) : (
        <table className="orv-oexp__table">
          <thead>
            <tr>
              <th>title</th>
              <th>primaryKey</th>
              {columns.map((c) => (
                <th key={c.apiName}>{c.display || c.apiName}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <Fragment key={r.id}>
                <tr
                  className="orv-oexp__row"
                  tabIndex={0}
                  aria-expanded={open === r.id}
                  onClick={() => toggle(r.id)}
                  onKeyDown={(e) => {
                    if (e.key !== "Enter" && e.key !== " ") return;
                    e.preventDefault();
                    toggle(r.id);
                  }}
                >
                  <td>{r.title}</td>
                  <td>{r.primaryKey}</td>
                  {columns.map((c) => (
                    <td key={c.apiName}>{valueText(r.props[c.apiName])}</td>
                  ))}
                </tr>
                {open === r.id ? (
                  <tr className="orv-oexp__detail">
                    <td colSpan={2 + columns.length}>
                      <dl>
                        <dt>id</dt>
                        <dd>{r.id}</dd>
                        <dt>objectType</dt>
                        <dd>{r.objectType}</dd>
                        {Object.entries(r.props).map(([k, v]) => (
                          <Fragment key={k}>
                            <dt>{k}</dt>
                            <dd>{valueText(v)}</dd>
                          </Fragment>
                        ))}
                      </dl>
                    </td>
                  </tr>
                ) : null}
              </Fragment>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
