// The focus hold of the edited-form mechanism: a control is the user's while it holds the focus
// when it names its field the one way (`fieldProps`), whatever kind of control it is; a control of
// another form, or one that only has an id like the field's, is not this form's.
import { act, fireEvent, render } from "@testing-library/react";
import type { ReactElement } from "react";
import { describe, expect, it, vi } from "vitest";

const h = vi.hoisted(() => ({ warnings: [] as string[] }));
vi.mock("sonner", () => ({ toast: { warning: (text: string) => h.warnings.push(text), info: () => {}, success: () => {} } }));

import { useEditedForm, type EditedFormHandle, type FieldProps } from "@/components/admin/use-edited-form";

type F = { amount: string };

function Form({ control, handle }: { control: (p: FieldProps) => ReactElement; handle: { current: EditedFormHandle<F> | null } }) {
  const f = useEditedForm<F>("tallySettings", { amount: "10" }, () => "TT charge");
  handle.current = f;
  return control(f.fieldProps("amount"));
}

const CONTROLS: Array<[string, (p: FieldProps) => ReactElement]> = [
  ["a select", (p) => <select data-testid="c" {...p}><option>10</option></select>],
  ["a switch", (p) => <button type="button" role="switch" aria-checked="false" data-testid="c" {...p} />],
  ["a checkbox", (p) => <button type="button" role="checkbox" aria-checked="false" data-testid="c" {...p} />],
  ["a combobox", (p) => <button type="button" role="combobox" aria-expanded="false" data-testid="c" {...p} />],
];

const OTHERS: Array<[string, (p: FieldProps) => ReactElement]> = [
  ["a box of another form naming the same field", (p) => <input data-testid="c" data-form="backupSettings" data-field={p["data-field"]} />],
  ["a box whose id only ends in the field's name", () => <input data-testid="c" id="tally-amount" />],
];

function setUp(control: (p: FieldProps) => ReactElement) {
  h.warnings = [];
  const handle: { current: EditedFormHandle<F> | null } = { current: null };
  const { getByTestId } = render(<Form control={control} handle={handle} />);
  const el = getByTestId("c");
  act(() => {
    el.focus();
    fireEvent.focusIn(el);
  });
  act(() => void handle.current!.take({ amount: "15" }));
  return { el, values: () => handle.current!.values };
}

describe("another administrator's save while a control of the form holds the focus", () => {
  it.each(CONTROLS)("%s keeps what it showed, the user is told, and leaving it takes their value", (_what, control) => {
    const { el, values } = setUp(control);
    expect(values().amount).toBe("10");
    expect(h.warnings).toEqual(["Another administrator changed this form: TT charge is now 15"]);
    act(() => {
      el.blur();
      fireEvent.focusOut(el);
    });
    expect(values().amount).toBe("15");
  });

  it.each(OTHERS)("%s is not this form's: their value is taken at once", (_what, control) => {
    const { values } = setUp(control);
    expect(values().amount).toBe("15");
    expect(h.warnings).toEqual([]);
  });
});
