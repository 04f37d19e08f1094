#!/usr/bin/python3
"""A StatusNotifierWatcher of our own on a private session bus, standing in for
a desktop panel's: it takes the registrations of tray items and, on request,
reads an item's menu and clicks one of its entries.

  sni_watcher.py watch            serve org.kde.StatusNotifierWatcher; print
                                  "registered SERVICE" for each item
  sni_watcher.py click SERVICE LABEL   click the menu entry labelled LABEL
  sni_watcher.py icon SERVICE     print a digest of the item's icon pixmaps
"""
import hashlib
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Qt passes its own bus name; others pass an object path.
        name = service if not service.startswith("/") else sender
        self.items.append(name)
        print("registered", name, flush=True)
        self.StatusNotifierItemRegistered(name)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    # Qt reads IsStatusNotifierHostRegistered through an interface it builds
    # from the introspection data, which dbus-python makes without properties.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }


def item_proxy(bus, service):
    return bus.get_object(service, "/StatusNotifierItem")


def menu_entries(bus, service):
    item = item_proxy(bus, service)
    menu_path = item.Get("org.kde.StatusNotifierItem", "Menu",
                         dbus_interface=dbus.PROPERTIES_IFACE)
    menu = bus.get_object(service, menu_path)
    _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                               dbus_interface="com.canonical.dbusmenu")
    entries = []

    def walk(node):
        node_id, props, children = node
        if "label" in props:
            entries.append((int(node_id), str(props["label"]).replace("&", "")))
        for child in children:
            walk(child)

    walk(layout)
    return menu, entries


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    command = sys.argv[1]
    if command == "watch":
        bus.request_name(WATCHER)
        Watcher(bus)
        print("watching", flush=True)
        GLib.MainLoop().run()
    elif command == "click":
        service, label = sys.argv[2], sys.argv[3]
        menu, entries = menu_entries(bus, service)
        for node_id, text in entries:
            if text == label:
                menu.Event(node_id, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                           dbus_interface="com.canonical.dbusmenu")
                print("clicked", label, flush=True)
                return 0
        print("no entry", label, "in", entries, file=sys.stderr)
        return 1
    elif command == "icon":
        item = item_proxy(bus, sys.argv[2])
        pixmaps = item.Get("org.kde.StatusNotifierItem", "IconPixmap",
                           dbus_interface=dbus.PROPERTIES_IFACE)
        digest = hashlib.sha256()
        for width, height, data in pixmaps:
            digest.update(bytes([int(width) & 255, int(height) & 255]) + bytes(data))
        print(digest.hexdigest()[:16] if pixmaps else "none", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
