"use client";
// "PAGE LEVEL CONFIGURATION": saving without documents, and the serial number's yearly restart
// (for a table only).
import { Checkbox } from "@/components/ui/checkbox";
import { Label } from "@/components/ui/label";

export interface PageLevelSettingsProps {
  hasTable: boolean;
  allowSavingWithoutDocs: boolean;
  restartEveryYear: boolean;
  onAllowSaving: (on: boolean) => void;
  onRestart: (on: boolean) => void;
}

export function PageLevelSettings(props: PageLevelSettingsProps) {
  return (
    <section className="space-y-3">
      <h3 className="text-muted-foreground text-xs font-semibold tracking-wide">PAGE LEVEL CONFIGURATION</h3>
      <div className="flex items-start gap-2">
        <Checkbox id="allow-without-docs" checked={props.allowSavingWithoutDocs} onCheckedChange={(v) => props.onAllowSaving(v === true)} />
        <div>
          <Label htmlFor="allow-without-docs" className="text-sm">
            Allow saving without uploading all required documents
          </Label>
          <p className="text-muted-foreground text-xs">
            If enabled, users can save records even if mandatory documents are missing. A warning will still be shown.
          </p>
        </div>
      </div>
      {props.hasTable && (
        <div className="space-y-2">
          <div className="text-muted-foreground text-xs font-semibold">SERIAL NUMBER LOGIC</div>
          <div className="flex items-start gap-2">
            <Checkbox id="restart-slno" checked={props.restartEveryYear} onCheckedChange={(v) => props.onRestart(v === true)} />
            <div>
              <Label htmlFor="restart-slno" className="text-sm">
                Restart Serial Number Every Year
              </Label>
              <p className="text-muted-foreground text-xs">If enabled, the SlNo will start from 1 for each new year.</p>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
