#pragma once
// Interface languages. A Dispatcher holds the active language; every
// Component bound to it switches at once when it changes. A Component keeps,
// per named element ("B_Sair.Caption", "Warning"), one text per language and
// an optional applier that writes the text into the element.
//
// Error policy: nothing throws. An unknown language number is ignored; an
// unknown key reads as itself.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lang {

// Languages are numbered from 1 in this order.
inline constexpr int languageCount = 3;
inline constexpr std::array<std::string_view, languageCount> languageNames{"Portuguese", "Spanish", "English"};
inline constexpr int Portuguese = 1, Spanish = 2, English = 3;

class Component;

class Dispatcher {
public:
    Dispatcher() = default;
    ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    int activeLanguage() const { return active_; }
    // Switches every bound component; numbers outside 1..3 change nothing.
    void setActiveLanguage(int language);

private:
    friend class Component;
    int active_ = Portuguese;
    std::vector<Component*> components_;
};

using Texts = std::array<std::string, languageCount>;  // Portuguese, Spanish, English

class Component {
public:
    explicit Component(Dispatcher* dispatcher = nullptr);
    ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // Binding takes over the dispatcher's language at once.
    void setDispatcher(Dispatcher* dispatcher);
    Dispatcher* dispatcher() const { return dispatcher_; }

    // Adds (or replaces) an element; the applier, when given, receives the
    // element's text now and at every switch.
    void add(const std::string& key, Texts texts, std::function<void(const std::string&)> apply = {});
    // Attaches an applier to an element that is already there.
    void bind(const std::string& key, std::function<void(const std::string&)> apply);

    int language() const { return language_; }
    void setLanguage(int language);

    // The element's text in the current language; the key itself when absent.
    std::string text(std::string_view key) const;
    bool has(std::string_view key) const;

private:
    struct Element {
        Texts texts;
        std::function<void(const std::string&)> apply;
    };
    friend class Dispatcher;
    void applyAll();

    Dispatcher* dispatcher_ = nullptr;
    int language_ = Portuguese;
    std::map<std::string, Element, std::less<>> elements_;
};

// A component holding the titles and button captions of the standard message
// boxes, keys "Warning", "Error", "Information", "Confirm", "Yes", "No", "OK",
// "Cancel", "Abort", "Retry", "Ignore", "All", "No To All", "Yes To All", "Help".
void addMessageTexts(Component& component);

}  // namespace lang
