import type { DragEndEvent } from "@dnd-kit/core";
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";

import { useColumnLayout } from "@/components/record-table/use-column-layout";

afterEach(cleanup);

const START = { order: ["select", "pvNo", "amount", "docs", "actions"], sizing: {}, types: {} };
const drop = (active: string, over: string) => ({ active: { id: active }, over: { id: over } }) as unknown as DragEndEvent;

function layoutOver(ids: string[]) {
  let renders = 0;
  const hook = renderHook(({ ids }) => (renders++, useColumnLayout(ids, () => START)), { initialProps: { ids } });
  return { hook, renders: () => renders };
}

describe("column order", () => {
  it("fits the chosen order to the columns there are in the same drawing, and keeps it the same array", () => {
    // A stored order names the selection, which is drawn only once the delete right is known.
    const { hook, renders } = layoutOver(["pvNo", "amount", "docs", "actions"]);
    expect(hook.result.current.columnOrder).toEqual(["pvNo", "amount", "docs", "actions"]);
    expect(renders()).toBe(1);
    const first = hook.result.current.columnOrder;
    hook.rerender({ ids: ["pvNo", "amount", "docs", "actions"] });
    expect(hook.result.current.columnOrder).toBe(first);
    hook.rerender({ ids: ["pvNo", "amount", "docs", "actions", "select"] });
    expect(hook.result.current.columnOrder).toEqual(["select", "pvNo", "amount", "docs", "actions"]);
  });

  it("moves a column that came after the order was chosen", () => {
    const { hook } = layoutOver(["pvNo", "amount", "docs", "actions"]);
    hook.rerender({ ids: ["pvNo", "amount", "ref", "docs", "actions"] });
    expect(hook.result.current.columnOrder).toEqual(["pvNo", "amount", "ref", "docs", "actions"]);
    act(() => hook.result.current.onDragEnd(drop("ref", "pvNo")));
    expect(hook.result.current.columnOrder).toEqual(["ref", "pvNo", "amount", "docs", "actions"]);
    // A drop on its own place changes nothing.
    const moved = hook.result.current.columnOrder;
    act(() => hook.result.current.onDragEnd(drop("amount", "amount")));
    expect(hook.result.current.columnOrder).toBe(moved);
  });
});
