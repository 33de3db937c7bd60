// What the model manager contributes: the settings dialog's "local" tab.
import { registerSettingsSection } from "@/lib/settings";

import { ModelSection } from "./ModelSection";
import "./models.css";

export function contributeModels(): () => void {
  return registerSettingsSection({ id: "local", labelKey: "settings.tab.local", order: 20, component: ModelSection });
}
