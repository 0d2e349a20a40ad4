"use client";
// "FIELD REQUIREMENTS": the fields an administrator may make mandatory, and per enabled field
// the payment types that require it.
import { Checkbox } from "@/components/ui/checkbox";
import { Label } from "@/components/ui/label";
import { fieldLabel, paymentTypesOf, requirableFieldsOf, type RecordKind } from "@/lib/records/kinds";
import type { PageSettingsState } from "@/lib/records/page-settings";

export interface FieldRequirementsProps {
  kind: RecordKind;
  state: PageSettingsState;
  onToggleField: (field: string, on: boolean) => void;
  onTogglePaymentType: (field: string, paymentType: string, on: boolean) => void;
}

export function FieldRequirements({ kind, state, onToggleField, onTogglePaymentType }: FieldRequirementsProps) {
  const fields = requirableFieldsOf(kind) ?? [];
  const paymentTypes = paymentTypesOf(kind) ?? [];
  return (
    <section className="space-y-3">
      <h3 className="text-muted-foreground text-xs font-semibold tracking-wide">FIELD REQUIREMENTS</h3>
      <p className="text-muted-foreground text-xs">
        Configure which fields are required for each payment type. Enable fields first, then select which payment types require them.
      </p>
      {fields.length === 0 ? (
        <p className="text-sm">No configurable fields for this page type.</p>
      ) : (
        <>
          <div className="flex flex-wrap gap-4">
            {fields.map((field) => (
              <div key={field} className="flex items-center gap-2">
                <Checkbox
                  id={`req-field-${field}`}
                  checked={state.enabledFields.includes(field)}
                  onCheckedChange={(v) => onToggleField(field, v === true)}
                />
                <Label htmlFor={`req-field-${field}`} className="text-sm font-normal">
                  {fieldLabel(field)}
                </Label>
              </div>
            ))}
          </div>
          {state.enabledFields.map((field) => (
            <div key={field} className="rounded border p-2" data-testid={`req-box-${field}`}>
              <div className="mb-1 text-sm font-medium">{fieldLabel(field)}</div>
              {paymentTypes.length === 0 ? (
                <p className="text-muted-foreground text-xs">No payment types available</p>
              ) : (
                <div className="flex flex-wrap gap-4">
                  {paymentTypes.map((pt) => (
                    <div key={pt} className="flex items-center gap-2">
                      <Checkbox
                        id={`req-${field}-${pt}`}
                        checked={(state.requiredFields[field] ?? []).includes(pt)}
                        onCheckedChange={(v) => onTogglePaymentType(field, pt, v === true)}
                      />
                      <Label htmlFor={`req-${field}-${pt}`} className="text-sm font-normal">
                        {pt}
                      </Label>
                    </div>
                  ))}
                </div>
              )}
            </div>
          ))}
        </>
      )}
    </section>
  );
}
